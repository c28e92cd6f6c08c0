// The meter window as a whole: its own settings, its components in place and
// in painting order, and the receiver lamps painted into the face shown.
#include "resources/MeterLayout.h"
#include "tests/support/MeterStage.h"

#include <QTest>

namespace {

struct Component {
    const char* name;
    QWidget* widget;
    QRect place;
    bool shown; // after the window is shown, Black face, smoothing off
};

constexpr QSize kWindowSize(layout::kWindow.width, layout::kWindow.height);
constexpr QPoint kLamp1(layout::kLampRx1.x, layout::kLampRx1.y);
constexpr QPoint kLamp2(layout::kLampRx2.x, layout::kLampRx2.y);

QRect ButtonAt(int left) {
    return {QPoint(left, layout::kButtonTop),
            QSize(layout::kButtonSize.width, layout::kButtonSize.height)};
}

QRect LampAt(QPoint place) {
    return {place, QSize(layout::kLampSize.width, layout::kLampSize.height)};
}

// In painting order: a later component is drawn over an earlier one.
std::vector<Component> ComponentsOf(TFormSmeter& m) {
    const layout::Rect paint = layout::kPaintArea;
    return {
        {"ImageSfondoAmbra", m.ImageSfondoAmbra, {QPoint(0, 0), kWindowSize}, false},
        {"ImageSfondoBianco", m.ImageSfondoBianco, {QPoint(0, 0), kWindowSize}, true},
        {"AntButtonClose", m.AntButtonClose, ButtonAt(layout::kButtonCloseLeft), true},
        {"AntButtonBackGround", m.AntButtonBackGround, ButtonAt(layout::kButtonMinimiseLeft), true},
        {"AntButtonSetup", m.AntButtonSetup, ButtonAt(layout::kButtonSetupLeft), true},
        {"AntButtonSynch", m.AntButtonSynch, ButtonAt(layout::kButtonSynchLeft), true},
        {"AntButtonSynchOn", m.AntButtonSynchOn, ButtonAt(layout::kButtonSynchLeft), false},
        {"AntButtonAVG", m.AntButtonAVG, ButtonAt(layout::kButtonAvgLeft), true},
        {"AntButtonAVGOn", m.AntButtonAVGOn, ButtonAt(layout::kButtonAvgLeft), false},
        {"ImageRTX1_Off", m.ImageRTX1_Off, LampAt(kLamp1), false},
        {"ImageRTX1_On", m.ImageRTX1_On, LampAt(kLamp1), false},
        {"ImageRTX2_On", m.ImageRTX2_On, LampAt(kLamp2), false},
        {"ImageRTX2_Off", m.ImageRTX2_Off, LampAt(kLamp2), false},
        {"PaintBoxSmeter", m.PaintBoxSmeter, {paint.x, paint.y, paint.width, paint.height}, true},
    };
}

// The face and the lamp pictures the window shows now, as one line of text.
QString FaceShown(const MeterStage& stage) {
    const TFormSmeter& m = *stage.meter;
    const QImage screen = stage.Screen();
    auto lamp = [&](QPoint place, const char* on, const char* off) {
        if (ShowsPicture(screen, ArtPicture(on), place))
            return QStringLiteral("on");
        if (ShowsPicture(screen, ArtPicture(off), place))
            return QStringLiteral("off");
        return QStringLiteral("neither");
    };
    // The surround at the top left corner tells the faces apart.
    const QRect corner(0, 0, 40, 20);
    auto showsFace = [&](const TFaceImage* face) {
        return face->isVisible() && screen.copy(corner) == face->Picture().copy(corner);
    };
    const QString face = showsFace(m.ImageSfondoAmbra)    ? QStringLiteral("wood")
                         : showsFace(m.ImageSfondoBianco) ? QStringLiteral("black")
                                                          : QStringLiteral("no face");
    return face + " RX1 " + lamp(kLamp1, art::kLampRx1On, art::kLampRx1Off) + " RX2 " +
           lamp(kLamp2, art::kLampRx2On, art::kLampRx2Off);
}

bool LampControlsHidden(const TFormSmeter& m) {
    return m.ImageRTX1_On->isHidden() && m.ImageRTX1_Off->isHidden() &&
           m.ImageRTX2_On->isHidden() && m.ImageRTX2_Off->isHidden();
}

} // namespace

class MeterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowSettings();
    void componentsInPlaceAndOrder();
    void lampsFollowReceiverAndFace();
    void secondCopyShowsReceiver2();
};

void MeterWindowTest::windowSettings() {
    MeterStage stage(PlacedAt(100, 60));
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;

    QVERIFY(m.isVisible());
    QCOMPARE(m.windowTitle(), QStringLiteral("Vorrim-Rozi"));
    QVERIFY(!m.windowIcon().isNull());
    QCOMPARE(m.size(), kWindowSize);
    QCOMPARE(m.minimumSize(), m.maximumSize());
    QCOMPARE(m.pos(), QPoint(100, 60));
    // Its own task-bar entry: a plain top-level window, not a tool window.
    QCOMPARE(m.windowType(), Qt::Window);
    QVERIFY(m.isWindow());
    const Qt::WindowFlags native = m.windowHandle()->flags();
    QVERIFY(native.testFlag(Qt::FramelessWindowHint));
    QVERIFY(native.testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(native & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(stage.errors.isEmpty());
}

void MeterWindowTest::componentsInPlaceAndOrder() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;

    const QObjectList stacking = m.children();
    qsizetype previous = -1;
    for (const Component& c : ComponentsOf(m)) {
        const QByteArray name(c.name);
        QVERIFY2(c.widget, name);
        QVERIFY2(c.widget->parentWidget() == &m, name);
        QVERIFY2(c.widget->geometry() == c.place, name);
        QVERIFY2(c.widget->isVisible() == c.shown, name);
        // children() lists the child widgets from the bottom of the stack up.
        const qsizetype at = stacking.indexOf(c.widget);
        QVERIFY2(at > previous, name + " is drawn under an earlier component");
        previous = at;
    }

    // The buttons are drawn over the face with their pictures; the middle of
    // a button picture is opaque.
    const QImage screen = stage.Screen();
    const QImage close = ArtPicture(art::kCloseUp);
    QCOMPARE(screen.pixel(309, 178), close.pixel(12, 11));
    QVERIFY(screen.pixel(309, 178) != m.ImageSfondoBianco->Picture().pixel(309, 178));
}

// One window through a sequence of receivers and faces, as the Setup dialog's
// OK changes them: each face keeps the lamps last painted into it, so the
// lamps must be painted again into the face that becomes visible.
void MeterWindowTest::lampsFollowReceiverAndFace() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QCOMPARE(m.FRxNumber, 1);
    QCOMPARE(FaceShown(stage), QStringLiteral("black RX1 on RX2 off"));
    QVERIFY(LampControlsHidden(m));

    const struct {
        int rx;
        bool wood;
        const char* expected;
    } steps[] = {
        {1, true, "wood RX1 on RX2 off"},   {2, true, "wood RX1 off RX2 on"},
        {2, false, "black RX1 off RX2 on"}, {2, true, "wood RX1 off RX2 on"},
        {1, false, "black RX1 on RX2 off"}, {1, true, "wood RX1 on RX2 off"},
    };
    for (const auto& step : steps) {
        m.FRxNumber = step.rx;
        m.FWoodBox = step.wood;
        m.UpdateFace();
        // Once the window has repainted, the screen holds what a full
        // repaint gives.
        QTRY_VERIFY2(stage.Screen() == stage.Render(), step.expected);
        QCOMPARE(FaceShown(stage), QString::fromLatin1(step.expected));
        QVERIFY2(LampControlsHidden(m), step.expected);
    }
}

// A second copy started while the first runs takes receiver 2: its lamp is
// lit and it opens 32 pixels further right and down.
void MeterWindowTest::secondCopyShowsReceiver2() {
    MeterStage stage(WoodFace());
    QVERIFY(stage.Start());
    QCOMPARE(FaceShown(stage), QStringLiteral("wood RX1 on RX2 off"));

    std::unique_ptr<TFormSmeter> second = stage.NextCopy();
    QCOMPARE(second->FRxNumber, 2);
    QVERIFY(second->Run());
    QVERIFY(QTest::qWaitForWindowExposed(second.get()));
    QCOMPARE(second->pos(), QPoint(52, 52));
    QVERIFY(second->ImageSfondoAmbra->isVisible());
    QVERIFY(LampControlsHidden(*second));
    const QImage screen = MeterStage::ScreenOf(*second);
    QVERIFY(ShowsPicture(screen, ArtPicture(art::kLampRx1Off), kLamp1));
    QVERIFY(ShowsPicture(screen, ArtPicture(art::kLampRx2On), kLamp2));
    QVERIFY(stage.errors.isEmpty());
}

METER_TEST_MAIN(MeterWindowTest)
#include "MeterWindowTest.moc"
