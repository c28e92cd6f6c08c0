// The peak mark as the window shows it: a pointer beyond the needle's tip at
// the peak's angle, partial repaints that leave exactly what a full repaint
// gives, repaints of only what moved, and the face menu's switch.
#include "ui/meter/PeakMark.h"
#include "resources/MeterLayout.h"
#include "tests/support/MeterStage.h"
#include "ui/meter/FaceMenu.h"

#include <QAction>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>

namespace {

const QRgb kCore = qRgb(32, 32, 32);
const QRgb kEdge = qRgb(128, 128, 128);
constexpr QRect kPaintArea(layout::kPaintArea.x, layout::kPaintArea.y, layout::kPaintArea.width,
                           layout::kPaintArea.height);

int64_t gNow = 0;
int64_t TestClock() {
    return gNow;
}

QPoint At(double angle, double radius) {
    const NeedlePoint p = NeedlePointAt(angle, radius);
    return {p.x, p.y};
}

bool ColourNear(const QImage& image, QPoint place, QRgb colour, int distance = 1) {
    for (int y = place.y() - distance; y <= place.y() + distance; ++y)
        for (int x = place.x() - distance; x <= place.x() + distance; ++x)
            if (image.valid(x, y) && image.pixel(x, y) == colour)
                return true;
    return false;
}

// The regions of the paint events that reach a widget.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

bool SameRegion(const QRegion& a, const QRegion& b) {
    return a.xored(b).isEmpty();
}

QRect MarkBounds(std::optional<double> level) {
    return PeakMarkBounds(
        PeakMarkShapeAt(level ? std::optional(AngleForLevel(*level)) : std::nullopt));
}

QRect NeedleArea(double fromLevel, double toLevel) {
    return NeedleBounds(NeedleShapeAt(AngleForLevel(fromLevel)))
        .united(NeedleBounds(NeedleShapeAt(AngleForLevel(toLevel))));
}

QAction* PeakHoldEntry(TFormSmeter& m) {
    for (QAction* action : m.FaceMenu->Menu()->actions())
        if (action->text() == QStringLiteral("&Peak hold"))
            return action;
    return nullptr;
}

} // namespace

class PeakMarkTest : public QObject {
    Q_OBJECT

private slots:
    void init() { gNow = 0; }
    void markOnTheScreen_data();
    void markOnTheScreen();
    void partialRepaintsMatchAFullRepaint();
    void repaintsOnlyWhatMoved();
    void menuSwitchesItAndTheFileKeepsIt();
};

void PeakMarkTest::markOnTheScreen_data() {
    QTest::addColumn<int>("peak");
    QTest::addColumn<int>("needle");
    QTest::addColumn<bool>("wood");
    QTest::newRow("S9 over a low needle") << -73 << -110 << false;
    QTest::newRow("end of the arc, wood") << 60 << -73 << true;
    QTest::newRow("S1 over the needle at rest") << -121 << -140 << false;
    QTest::newRow("on the needle") << -90 << -90 << true;
}

void PeakMarkTest::markOnTheScreen() {
    QFETCH(int, peak);
    QFETCH(int, needle);
    QFETCH(bool, wood);

    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    m.FClockMs = TestClock;
    m.FWoodBox = wood;
    m.UpdateFace();
    const QImage& face = (wood ? m.ImageSfondoAmbra : m.ImageSfondoBianco)->Picture();
    m.SetPeakHold(true);
    m.SetLevel(peak);
    m.SetLevel(needle);

    const QImage screen = stage.Screen();
    const double angle = AngleForLevel(peak);
    // Filled dark beyond the needle's tip, edged in the needle's grey, and
    // pointing at the scale from outside it.
    for (double radius : {154.0, 156.0})
        QVERIFY2(screen.pixel(At(angle, radius)) == kCore, qPrintable(QString::number(radius)));
    QVERIFY(ColourNear(screen, At(angle, 158), kEdge, 1));
    for (double radius : {138.0, 162.0}) {
        const QPoint p = At(angle, radius);
        if (AngleForLevel(needle) != angle)
            QVERIFY2(screen.pixel(p) == face.pixel(p), qPrintable(QString::number(radius)));
    }
    // Narrow: a little aside it shows the face.
    for (double side : {-0.07, 0.07}) {
        const QPoint p = At(angle + side, 154);
        QVERIFY2(screen.pixel(p) == face.pixel(p), qPrintable(QString::number(side)));
    }
    // The needle's own tip is still where the level puts it.
    QCOMPARE(screen.pixel(At(AngleForLevel(needle), 145)), kCore);
    QCOMPARE(stage.Screen(), stage.Render());

    // Switched off, the face shows where the mark was.
    m.SetPeakHold(false);
    const QImage off = stage.Screen();
    const QRect was = MarkBounds(peak);
    QCOMPARE(off.copy(was), stage.Render().copy(was));
    QCOMPARE(off.pixel(At(angle, 156)), face.pixel(At(angle, 156)));
}

// Rising, held, falling, jumping across the dial, switched off and on: the
// screen after each partial repaint holds what a full repaint gives.
void PeakMarkTest::partialRepaintsMatchAFullRepaint() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    m.FClockMs = TestClock;
    m.SetPeakHold(true);
    const struct {
        int level;
        int64_t ms;
    } steps[] = {{-73, 0},     {-53, 20},    {-100, 40},   {-100, 3200}, {-100, 3800},
                 {-90, 4000},  {60, 4100},   {-127, 4120}, {-127, 9000}, {-13, 9020},
                 {-140, 9040}, {-33, 14000}, {-121, 14020}};
    for (const auto& step : steps) {
        gNow = step.ms;
        m.SetLevel(step.level);
        QVERIFY2(stage.Screen() == stage.Render(),
                 qPrintable(QString("%1 at %2 ms").arg(step.level).arg(step.ms)));
    }
    m.SetPeakHold(false);
    QVERIFY(stage.Screen() == stage.Render());
    m.SetPeakHold(true);
    m.SetLevel(-60);
    m.SetLevel(-120);
    QVERIFY(stage.Screen() == stage.Render());
}

void PeakMarkTest::repaintsOnlyWhatMoved() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    m.FClockMs = TestClock;
    PaintRecorder paints(m.PaintBoxSmeter);

    // Nothing to show yet.
    m.SetPeakHold(true);
    QCOMPARE(paints.regions.size(), 0);

    // Needle and mark go up together: both areas, as one rectangle.
    m.SetLevel(-53);
    QCOMPARE(paints.regions.size(), 1);
    QVERIFY(paints.regions[0].contains(NeedleArea(-140, -53)));
    QVERIFY(paints.regions[0].contains(MarkBounds(-53)));
    QCOMPARE(paints.regions[0].rectCount(), 1);

    // The same level later, within the hold: nothing moves, nothing is painted.
    gNow = 1000;
    m.SetLevel(-53);
    QCOMPARE(paints.regions.size(), 1);

    // The needle falls, the mark stays: the needle's area alone.
    m.SetLevel(-100);
    QCOMPARE(paints.regions.size(), 2);
    QVERIFY(SameRegion(paints.regions[1], NeedleArea(-53, -100)));
    m.SetLevel(-100);
    QCOMPARE(paints.regions.size(), 2);

    // After the hold the mark falls and the needle stays: the mark's old and
    // new places alone.
    gNow = 4500;
    m.SetLevel(-100);
    QCOMPARE(paints.regions.size(), 3);
    QVERIFY(SameRegion(paints.regions[2], QRegion(MarkBounds(-53)) + MarkBounds(-63)));

    // A mark that jumps across the dial renews its two places, not the span
    // between them: a point in that span beyond the needle's area is not
    // painted.
    gNow = 4600;
    m.SetLevel(60);
    QCOMPARE(paints.regions.size(), 4);
    QVERIFY(paints.regions[3].contains(NeedleArea(-100, 60)));
    QVERIFY(paints.regions[3].contains(MarkBounds(-63)));
    QVERIFY(paints.regions[3].contains(MarkBounds(60)));
    const QPoint between(260, 20);
    QVERIFY(QRegion(MarkBounds(-63)).united(MarkBounds(60)).boundingRect().contains(between));
    QVERIFY(!NeedleArea(-100, 60).contains(between));
    QVERIFY(!paints.regions[3].contains(between));

    // Off: where the mark was, once; then nothing for it.
    m.SetPeakHold(false);
    QCOMPARE(paints.regions.size(), 5);
    QVERIFY(SameRegion(paints.regions[4], MarkBounds(60).intersected(kPaintArea)));
    gNow = 9000;
    m.SetLevel(60);
    QCoreApplication::processEvents();
    QCOMPARE(paints.regions.size(), 5);
}

// The face menu's entry shows the choice, switches it and saves it at once:
// the file gains the key only then, and the next copy reads it back.
void PeakMarkTest::menuSwitchesItAndTheFileKeepsIt() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QAction* entry = PeakHoldEntry(m);
    QVERIFY(entry);
    QVERIFY(entry->isCheckable());
    QVERIFY(!entry->isChecked());
    QVERIFY(!m.FPeakHold.On());
    const QByteArray before = stage.SettingsFile();

    entry->trigger();
    QVERIFY(m.FPeakHold.On());
    QCOMPARE(stage.SettingsFile(), before + "PeakHold=1;\r\n");
    m.SetLevel(-60);
    m.SetLevel(-100);
    QVERIFY(m.PeakMarkAngle());

    {
        // Read at its show steps, after its menu was made; the menu opens
        // with the entry checked.
        std::unique_ptr<TFormSmeter> next = stage.NextCopy();
        QVERIFY(next->Run());
        QVERIFY(next->FPeakHold.On());
        next->SetLevel(-60);
        next->SetLevel(-100);
        next->FaceMenu->Popup(next->mapToGlobal(QPoint(100, 100)));
        QVERIFY(PeakHoldEntry(*next)->isChecked());
        next->FaceMenu->Menu()->close();
        // Opening the menu switched nothing: the peak is still held.
        QCOMPARE(next->PeakMarkAngle(), std::optional(AngleForLevel(-60)));
    }

    entry->trigger();
    QVERIFY(!m.FPeakHold.On());
    QVERIFY(!m.PeakMarkAngle());
    QCOMPARE(stage.SettingsFile(), before + "PeakHold=0;\r\n");
    QVERIFY(stage.errors.isEmpty());
}

METER_TEST_MAIN(PeakMarkTest)
#include "PeakMarkTest.moc"
