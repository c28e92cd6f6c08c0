// The peak mark on a screen of device pixel ratio 2: at its logical place,
// each logical pixel of it two device pixels wide, and gone again with the
// face's 2x picture where it was.
#include "tests/support/MeterStage.h"
#include "ui/meter/PeakMark.h"

#include <QTest>

namespace {

constexpr int kRatio = 2;
const QRgb kCore = qRgb(32, 32, 32);

int64_t gNow = 0;
int64_t TestClock() {
    return gNow;
}

QPoint At(double angle, double radius) {
    const NeedlePoint p = NeedlePointAt(angle, radius);
    return {p.x, p.y};
}

// The window rendered in device pixels, its ratio left at 1. (The offscreen
// platform cuts a scaled window's screen grab to its logical size.)
QImage DevicePixels(QWidget& window) {
    QImage rendered = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    rendered.setDevicePixelRatio(1);
    return rendered;
}

QImage Face2x(const char* resource) {
    QImage picture = QImage(art::Resource2x(QString::fromLatin1(resource)))
                         .convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(1);
    return picture;
}

} // namespace

class PeakMarkSharpTest : public QObject {
    Q_OBJECT

private slots:
    void markAtTwiceItsLogicalPoints_data();
    void markAtTwiceItsLogicalPoints();
};

void PeakMarkSharpTest::markAtTwiceItsLogicalPoints_data() {
    QTest::addColumn<int>("peak");
    QTest::addColumn<bool>("wood");
    QTest::newRow("S9, black") << -73 << false;
    QTest::newRow("S5, wood") << -97 << true;
    QTest::newRow("end of the arc, black") << 60 << false;
}

void PeakMarkSharpTest::markAtTwiceItsLogicalPoints() {
    QFETCH(int, peak);
    QFETCH(bool, wood);
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QCOMPARE(m.devicePixelRatio(), qreal(kRatio));
    m.FClockMs = TestClock;
    m.FWoodBox = wood;
    m.UpdateFace();
    const QImage face = Face2x(wood ? art::kFaceWood : art::kFaceBlack);
    m.SetPeakHold(true);
    m.SetLevel(peak);
    m.SetLevel(-127);

    const QImage screen = DevicePixels(m);
    const double angle = AngleForLevel(peak);
    // Dark along the peak's radius beyond the needle's tip, at both device
    // pixels of each logical one; the face inside the scale and outside the
    // mark.
    for (double radius : {154.0, 156.0}) {
        const QPoint p = At(angle, radius) * kRatio;
        QVERIFY2(screen.pixel(p) == kCore, qPrintable(QString::number(radius)));
        QVERIFY2(screen.pixel(p + QPoint(1, 1)) == kCore, qPrintable(QString::number(radius)));
    }
    for (double radius : {138.0, 162.0}) {
        const QPoint p = At(angle, radius) * kRatio;
        QVERIFY2(screen.pixel(p) == face.pixel(p), qPrintable(QString::number(radius)));
    }
    const QRect logical = PeakMarkBounds(PeakMarkShapeAt(angle));
    const QRect device(logical.topLeft() * kRatio, logical.size() * kRatio);

    // Off: the 2x face where the mark was.
    m.SetPeakHold(false);
    const QImage off = DevicePixels(m);
    QVERIFY(off.copy(device) == face.copy(device));
    QVERIFY(stage.errors.isEmpty());
}

int main(int argc, char** argv) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Every window of this test on a screen of ratio 2.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
    QApplication app(argc, argv);
    PeakMarkSharpTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PeakMarkSharpTest.moc"
