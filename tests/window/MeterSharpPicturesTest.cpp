// The meter window and the Setup dialog on a screen of device pixel ratio 2:
// every picture shows its 2x twin pixel for pixel (no 1x picture stretched),
// with the lamps, the buttons' places and hit masks and the needle where they
// are at 1x, in logical pixels.
#include "core/NeedleAngle.h"
#include "resources/MeterLayout.h"
#include "tests/support/MeterStage.h"
#include "ui/meter/NeedleShape.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kRatio = 2;
constexpr QPoint kLamp1(layout::kLampRx1.x, layout::kLampRx1.y);
constexpr QPoint kLamp2(layout::kLampRx2.x, layout::kLampRx2.y);

// A 2x picture from the resources, in the window's pixel format, its ratio
// left at 1 so that pixels compare as they are.
QImage Picture2x(const char* resource) {
    QImage picture = QImage(art::Resource2x(QString::fromLatin1(resource)))
                         .convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(1);
    return picture;
}

QRect Doubled(const QRect& r) {
    return {r.topLeft() * kRatio, r.size() * kRatio};
}

// Pixels of screen that differ from expected, outside the skipped rectangles;
// more than the whole picture when the two differ in size.
int PixelsDiffering(const QImage& screen, const QImage& expected, const QList<QRect>& skipped) {
    if (screen.size() != expected.size())
        return screen.width() * screen.height() + 1;
    int differing = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QPoint p(x, y);
            if (std::none_of(skipped.begin(), skipped.end(),
                             [&](const QRect& r) { return r.contains(p); }))
                differing += screen.pixel(p) != expected.pixel(p);
        }
    return differing;
}

// The window rendered afresh from all its components in device pixels, its
// ratio left at 1. (The offscreen platform of this Qt cuts a scaled window's
// screen grab to its logical size, so the window is rendered instead.)
QImage DevicePixels(QWidget& window) {
    QImage rendered = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    rendered.setDevicePixelRatio(1);
    return rendered;
}

} // namespace

class MeterSharpPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void screenHasRatio2();
    void faceIsThe2xPictureWithItsLamps_data();
    void faceIsThe2xPictureWithItsLamps();
    void buttonsShowTheir2xPicturesAtTheirLogicalPlaces();
    void setupPicturesAre2x();
    void aButtonShowsOnlyTheTwinOfItsPicture();
};

void MeterSharpPicturesTest::screenHasRatio2() {
    MeterStage stage;
    QVERIFY(stage.Start());
    QCOMPARE(stage.meter->devicePixelRatio(), qreal(kRatio));
    QCOMPARE(stage.meter->size(), QSize(layout::kWindow.width, layout::kWindow.height));
    QCOMPARE(DevicePixels(*stage.meter).size(), stage.meter->size() * kRatio);
}

void MeterSharpPicturesTest::faceIsThe2xPictureWithItsLamps_data() {
    QTest::addColumn<int>("rx");
    QTest::addColumn<bool>("wood");
    QTest::newRow("black, receiver 1") << 1 << false;
    QTest::newRow("wood, receiver 1") << 1 << true;
    QTest::newRow("wood, receiver 2") << 2 << true;
    QTest::newRow("black, receiver 2") << 2 << false;
}

// The face and lamps at 2x, pixel for pixel, everywhere but under the needle
// and the buttons; the needle at twice its logical points.
void MeterSharpPicturesTest::faceIsThe2xPictureWithItsLamps() {
    QFETCH(int, rx);
    QFETCH(bool, wood);
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    m.FRxNumber = rx;
    m.FWoodBox = wood;
    m.UpdateFace();

    const char* face = wood ? art::kFaceWood : art::kFaceBlack;
    QImage expected = Picture2x(face);
    {
        QPainter painter(&expected);
        const bool first = rx == 1;
        painter.drawImage(kLamp1 * kRatio, Picture2x(first ? art::kLampRx1On : art::kLampRx1Off));
        painter.drawImage(kLamp2 * kRatio, Picture2x(first ? art::kLampRx2Off : art::kLampRx2On));
    }
    // The test tells the twin from the 1x picture stretched.
    const QImage face1x = ArtPicture(face);
    QVERIFY(expected != face1x.scaled(face1x.size() * kRatio));

    const NeedleShape needle = NeedleShapeAt(m.FNeedleAngle);
    QList<QRect> skipped = {Doubled(NeedleBounds(needle))};
    for (const TAntButton* button : m.findChildren<TAntButton*>())
        skipped << Doubled(button->geometry());
    const QImage screen = DevicePixels(m);
    QCOMPARE(PixelsDiffering(screen, expected, skipped), 0);

    // The needle's core at its logical middle, in device pixels.
    const QPoint middle = (needle.core.p1() + needle.core.p2()) / 2;
    QCOMPARE(screen.pixel(middle * kRatio), qRgb(32, 32, 32));
    QVERIFY(stage.errors.isEmpty());
}

// Each button shows the 2x twin of the picture for its state over its whole
// logical rectangle; its size, place and hit mask stay in logical pixels.
void MeterSharpPicturesTest::buttonsShowTheir2xPicturesAtTheirLogicalPlaces() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    const struct {
        const char* name;
        TAntButton* button;
        int left;
        const char* picture;
    } cases[] = {
        {"close", m.AntButtonClose, layout::kButtonCloseLeft, art::kCloseUp},
        {"minimise", m.AntButtonBackGround, layout::kButtonMinimiseLeft, art::kMinimiseUp},
        {"synch", m.AntButtonSynch, layout::kButtonSynchLeft, art::kSynchUp},
        {"avg", m.AntButtonAVG, layout::kButtonAvgLeft, art::kAvgUp},
        {"setup", m.AntButtonSetup, layout::kButtonSetupLeft,
         m.AntButtonSetup->Enabled() ? art::kSetupUp : art::kSetupDisabled},
    };
    const QSize size(layout::kButtonSize.width, layout::kButtonSize.height);
    const QImage screen = DevicePixels(m);
    for (const auto& c : cases) {
        QVERIFY2(c.button->isVisible(), c.name);
        const QRect place(QPoint(c.left, layout::kButtonTop), size);
        QVERIFY2(c.button->geometry() == place, c.name);
        QVERIFY2(c.button->HasMask(), c.name);
        QVERIFY2(c.button->IsOpaqueAt(size.width() - 1, size.height() - 1), c.name);
        QVERIFY2(!c.button->IsOpaqueAt(size.width(), size.height() - 1), c.name);
        QVERIFY2(screen.copy(Doubled(place)) == Picture2x(c.picture), c.name);
    }

    // A click at a button's logical middle still lands on it.
    stage.Click(m.AntButtonAVG);
    QTRY_VERIFY(m.AntButtonAVGOn->isVisible());
    QVERIFY(!m.AntButtonAVG->isVisible());
    QTRY_VERIFY(DevicePixels(m).copy(Doubled(m.AntButtonAVGOn->geometry())) ==
                Picture2x(art::kAvgOnUp));
}

// The Info picture and the banner of the Setup dialog, rendered at ratio 2.
void MeterSharpPicturesTest::setupPicturesAre2x() {
    MeterStage stage;
    QVERIFY(stage.Start());
    const struct {
        const char* name;
        QLabel* label;
        const char* picture;
    } cases[] = {
        {"info", stage.setup->ImageInfo, art::kInfo},
        {"banner", stage.setup->ImageSponsor, art::kBanner},
    };
    for (const auto& c : cases) {
        const QImage picture = ArtPicture(c.picture);
        QVERIFY2(c.label->size() == picture.size(), c.name);
        QImage shown = c.label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(shown.devicePixelRatio() == kRatio, c.name);
        shown.setDevicePixelRatio(1);
        QVERIFY2(shown == Picture2x(c.picture), c.name);
    }
}

// A twin stands for the picture it was set after: a new picture drops it, and
// a twin of the wrong size is never shown; the picture is then stretched.
void MeterSharpPicturesTest::aButtonShowsOnlyTheTwinOfItsPicture() {
    TAntButton button;
    button.SetBitmapUp(ArtPicture(art::kCloseUp));
    button.SetBitmapUp2x(art::LoadPicture2x(QString::fromLatin1(art::kCloseUp)));
    auto shown = [&] {
        QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.setDevicePixelRatio(1);
        return image;
    };
    auto stretched = [](const char* resource) {
        const QImage picture = ArtPicture(resource);
        return picture.scaled(picture.size() * kRatio);
    };
    QCOMPARE(button.size(), QSize(layout::kButtonSize.width, layout::kButtonSize.height));
    QVERIFY(shown() == Picture2x(art::kCloseUp));

    button.SetBitmapUp(ArtPicture(art::kMinimiseUp));
    QVERIFY(button.BitmapUp2x().isNull());
    QVERIFY(shown() == stretched(art::kMinimiseUp));

    button.SetBitmapUp2x(art::LoadPicture2x(QString::fromLatin1(art::kBanner)));
    QVERIFY(shown() == stretched(art::kMinimiseUp));
    button.SetBitmapUp2x(art::LoadPicture2x(QString::fromLatin1(art::kMinimiseUp)));
    QVERIFY(shown() == Picture2x(art::kMinimiseUp));
}

int main(int argc, char** argv) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Every window of this test on a screen of ratio 2.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
    QApplication app(argc, argv);
    MeterSharpPicturesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MeterSharpPicturesTest.moc"
