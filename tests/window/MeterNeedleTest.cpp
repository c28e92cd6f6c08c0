// The needle as the window shows it: where its strokes lie, read from the
// pixels on the screen, and the repaint that SetLevel asks for.
#include "resources/MeterLayout.h"
#include "tests/support/MeterStage.h"

#include <QTest>

namespace {

const QRgb kCore = qRgb(32, 32, 32);
const QRgb kOutline = qRgb(128, 128, 128);
// The paint area ends above this row.
constexpr int kPaintBottom = layout::kPaintArea.y + layout::kPaintArea.height;

QPoint At(double angle, double radius) {
    const NeedlePoint p = NeedlePointAt(angle, radius);
    return {p.x, p.y};
}

// True when a pixel of colour lies within distance of place.
bool ColourNear(const QImage& image, QPoint place, QRgb colour, int distance = 1) {
    for (int y = place.y() - distance; y <= place.y() + distance; ++y)
        for (int x = place.x() - distance; x <= place.x() + distance; ++x)
            if (image.valid(x, y) && image.pixel(x, y) == colour)
                return true;
    return false;
}

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

class MeterNeedleTest : public QObject {
    Q_OBJECT

private slots:
    void strokesOnTheScreen_data();
    void strokesOnTheScreen();
    void highNeedleStaysInThePaintArea();
    void partialRepaintsMatchAFullRepaint();
    void repaintIsImmediateAndOnlyWhenNeeded();
};

void MeterNeedleTest::strokesOnTheScreen_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPoint>("tip");

    // No level given: the needle at rest as the window opens.
    QTest::newRow("rest") << kNoLevel << kRestAngle << QPoint(66, 78);
    QTest::newRow("S9") << -73 << 0.478 * kPi << QPoint(168, 25);
    QTest::newRow("end of the arc") << 60 << kEndAngle << QPoint(316, 125);
}

void MeterNeedleTest::strokesOnTheScreen() {
    QFETCH(int, level);
    QFETCH(double, angle);
    QFETCH(QPoint, tip);

    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    if (level != kNoLevel)
        m.SetLevel(level);
    QVERIFY(qAbs(m.FNeedleAngle - angle) < 0.001);
    QCOMPARE(At(m.FNeedleAngle, 145), tip);

    const QImage screen = stage.Screen();
    const QImage& face = m.ImageSfondoBianco->Picture();
    // The dark core from the hub's rim to the tip, with the grey outline
    // showing beside it; nothing of the needle beyond the tip.
    QCOMPARE(screen.pixel(tip), kCore);
    QVERIFY(ColourNear(screen, tip, kOutline));
    for (double radius : {30.0, 60.0, 90.0, 120.0, 140.0}) {
        const QPoint on = At(m.FNeedleAngle, radius);
        QVERIFY2(screen.pixel(on) == kCore, qPrintable(QString::number(radius)));
        QVERIFY2(ColourNear(screen, on, kOutline, 2), qPrintable(QString::number(radius)));
    }
    const QPoint beyond = At(m.FNeedleAngle, 150);
    QCOMPARE(screen.pixel(beyond), face.pixel(beyond));
    // The core starts at the hub's rim; the hub shows inside it.
    if (At(m.FNeedleAngle, 21).y() < kPaintBottom) {
        QVERIFY(ColourNear(screen, At(m.FNeedleAngle, 21), kCore));
        const QPoint inHub = At(m.FNeedleAngle, 14);
        QCOMPARE(screen.pixel(inHub), face.pixel(inHub));
    }
    // Where the needle at rest would be, the face shows (unless it is there).
    if (level != kNoLevel) {
        for (double radius : {30.0, 90.0, 145.0}) {
            const QPoint rest = At(kRestAngle, radius);
            QVERIFY2(screen.pixel(rest) == face.pixel(rest), qPrintable(QString::number(radius)));
        }
    }
}

// At the highest levels the inner end of the needle lies at y = 162 and
// below; the needle is clipped to the paint area, so the strip of buttons
// under it is left as it was.
void MeterNeedleTest::highNeedleStaysInThePaintArea() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    const QRect strip(0, kPaintBottom, layout::kWindow.width,
                      layout::kWindow.height - kPaintBottom);
    const QImage atRest = stage.Screen();

    m.SetLevel(100);
    QCOMPARE(m.FNeedleAngle, kEndAngle);
    QVERIFY(At(kEndAngle, 20).y() >= kPaintBottom);
    QVERIFY(At(kEndAngle, 25).y() >= kPaintBottom);
    const QImage high = stage.Screen();
    QCOMPARE(high.copy(strip), atRest.copy(strip));
    QCOMPARE(high.pixel(316, 125), kCore);
    // The row just above the strip shows the needle.
    bool needleAbove = false;
    for (int x = 190; x < 215; ++x)
        needleAbove = needleAbove || high.pixel(x, kPaintBottom - 1) == kCore;
    QVERIFY(needleAbove);
}

// Each SetLevel renews only the area of the old and the new needle; the
// screen must still hold exactly what a full repaint of the window gives.
void MeterNeedleTest::partialRepaintsMatchAFullRepaint() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QCOMPARE(stage.Screen(), stage.Render());

    // Small and large steps both ways, and the two ends of the arc.
    for (int level : {-73, -72, -13, 100, 7, -127, -140, -100, 0, 60, -50, -200}) {
        m.SetLevel(level);
        QVERIFY2(stage.Screen() == stage.Render(), qPrintable(QString::number(level)));
    }
}

void MeterNeedleTest::repaintIsImmediateAndOnlyWhenNeeded() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    PaintCounter paints(m.PaintBoxSmeter);

    // Still at rest: the same pixels, no repaint.
    m.SetLevel(-140);
    m.SetLevel(-500);
    QCOMPARE(paints.count, 0);

    // Drawn before SetLevel returns, without the event loop.
    m.SetLevel(-73);
    QCOMPARE(paints.count, 1);
    const QImage screen = stage.Screen();
    QCOMPARE(screen.pixel(168, 25), kCore);
    QCOMPARE(screen.pixel(66, 78), m.ImageSfondoBianco->Picture().pixel(66, 78));

    // Past the end of the arc the needle stays where it is.
    m.SetLevel(100);
    QCOMPARE(paints.count, 2);
    m.SetLevel(359);
    QCOMPARE(paints.count, 2);
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 2);
}

METER_TEST_MAIN(MeterNeedleTest)
#include "MeterNeedleTest.moc"
