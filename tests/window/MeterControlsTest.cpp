// The window's own controls: dragging it by the face and the dial, the AVG
// pair, minimise, close, and the Setup button around its modal dialog.
#include "tests/support/MeterStage.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

// Sends one mouse event to the component under a window point, the way the
// pointer would deliver it: positions from a pointer at global on the screen.
void SendMouse(TFormSmeter& m, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons held, QWidget* target) {
    const QPoint inWindow = global - m.pos();
    QMouseEvent event(type, QPointF(target->mapFrom(&m, inWindow)), QPointF(inWindow),
                      QPointF(global), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Counts the times a widget is hidden or gets a new native window.
class HideCounter : public QObject {
public:
    explicit HideCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::WinIdChange)
            ++count;
        return false;
    }
};

Qt::MouseButton ButtonNamed(QChar name) {
    return name == 'L' ? Qt::LeftButton : name == 'R' ? Qt::RightButton : Qt::NoButton;
}

} // namespace

class MeterControlsTest : public QObject {
    Q_OBJECT

private slots:
    void dragFollowsThePointer_data();
    void dragFollowsThePointer();
    void dragEdgeCases_data();
    void dragEdgeCases();
    void avgPair();
    void minimiseButton();
    void closeButtonSavesAndEnds();
    void setupDialogWithoutStayOnTop();
};

void MeterControlsTest::dragFollowsThePointer_data() {
    QTest::addColumn<int>("colorBackground");
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QString>("component");

    QTest::newRow("dial, Black face") << 1 << QPoint(100, 100) << "PaintBoxSmeter";
    QTest::newRow("dial, Wood face") << 0 << QPoint(250, 100) << "PaintBoxSmeter";
    QTest::newRow("strip, Black face") << 1 << QPoint(200, 180) << "ImageSfondoBianco";
    QTest::newRow("strip, Wood face") << 0 << QPoint(140, 178) << "ImageSfondoAmbra";
}

// Press, moves and release through the window's event path: the grabbed
// point stays under the pointer, which moves in screen coordinates.
void MeterControlsTest::dragFollowsThePointer() {
    QFETCH(int, colorBackground);
    QFETCH(QPoint, grab);
    QFETCH(QString, component);

    MeterSettings settings = PlacedAt(300, 200);
    settings.colorBackground = colorBackground;
    MeterStage stage(settings);
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QWindow* window = m.windowHandle();
    const QMap<QString, QWidget*> components{{"PaintBoxSmeter", m.PaintBoxSmeter},
                                             {"ImageSfondoBianco", m.ImageSfondoBianco},
                                             {"ImageSfondoAmbra", m.ImageSfondoAmbra}};
    QCOMPARE(m.childAt(grab), components.value(component));

    const QPoint start = m.pos();
    QPoint pointer = start + grab;
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    QCOMPARE(m.pos(), start);
    // Steps each way, ending off the top left of the screen.
    for (QPoint step : {QPoint(30, -10), QPoint(-45, 12), QPoint(-90, -60), QPoint(-90, -60),
                        QPoint(-90, -60), QPoint(-90, -60)}) {
        pointer += step;
        QTest::mouseMove(window, pointer - m.pos());
        QCOMPARE(m.pos(), pointer - grab);
    }
    QVERIFY(m.x() < 0 && m.y() < 0);
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointer - m.pos());
    const QPoint dropped = m.pos();
    QCOMPARE(m.FDragX, -1);
    // After the release the pointer moves on alone.
    QTest::mouseMove(window, QPoint(150, 120));
    QCOMPARE(m.pos(), dropped);
}

void MeterControlsTest::dragEdgeCases_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QPoint>("moved");

    // Steps: press, release or dclick with the button named after the colon,
    // then the buttons held afterwards; "move" moves the pointer by (30, 20)
    // with the buttons named after the colon held.
    QTest::newRow("left drag") << "press:L:L move:L move:L release:L: move:" << QPoint(60, 40);
    QTest::newRow("double click held") << "press:L:L release:L: dclick:L:L move:L" << QPoint(0, 0);
    QTest::newRow("right button") << "press:R:R move:RL" << QPoint(0, 0);
    QTest::newRow("no press on the window") << "move:L" << QPoint(0, 0);
    QTest::newRow("release of another button ends it")
        << "press:L:L move:L press:R:LR release:R:L move:L" << QPoint(30, 20);
}

void MeterControlsTest::dragEdgeCases() {
    QFETCH(QString, script);
    QFETCH(QPoint, moved);

    MeterStage stage(PlacedAt(300, 200));
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    const QPoint start = m.pos();
    QPoint global = start + QPoint(100, 100);

    for (const QString& step : script.split(' ')) {
        const QStringList parts = step.split(':');
        Qt::MouseButtons held;
        for (QChar name : parts.last())
            held |= ButtonNamed(name);
        const QPoint inWindow = global - m.pos();
        QWidget* target = m.childAt(inWindow);
        QVERIFY(target);
        if (parts[0] == "move") {
            global += QPoint(30, 20);
            SendMouse(m, QEvent::MouseMove, global, Qt::NoButton, held, target);
            continue;
        }
        const QEvent::Type type = parts[0] == "press"     ? QEvent::MouseButtonPress
                                  : parts[0] == "release" ? QEvent::MouseButtonRelease
                                                          : QEvent::MouseButtonDblClick;
        SendMouse(m, type, global, ButtonNamed(parts[1].at(0)), held, target);
    }
    QCOMPARE(m.pos(), start + moved);
}

void MeterControlsTest::avgPair() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QVERIFY(!m.FAvgOn);
    QVERIFY(m.AntButtonAVG->isVisible());
    QVERIFY(!m.AntButtonAVGOn->isVisible());

    m.FLastLevel = -50;
    stage.Click(m.AntButtonAVG);
    QVERIFY(m.FAvgOn);
    QCOMPARE(m.FLastLevel, kNoLevel);
    QVERIFY(!m.AntButtonAVG->isVisible());
    QVERIFY(m.AntButtonAVGOn->isVisible());

    m.FLastLevel = -50;
    stage.Click(m.AntButtonAVGOn);
    QVERIFY(!m.FAvgOn);
    QCOMPARE(m.FLastLevel, -50);
    QVERIFY(m.AntButtonAVG->isVisible());
    QVERIFY(!m.AntButtonAVGOn->isVisible());
}

void MeterControlsTest::minimiseButton() {
    MeterStage stage;
    QVERIFY(stage.Start());
    stage.Click(stage.meter->AntButtonBackGround);
    QTRY_VERIFY(stage.meter->isMinimized());
    QVERIFY(!stage.meter->Terminated());
}

// A drag, then the close button: the new place goes into the file, the old
// file into the backup, and the event loop is asked to end.
void MeterControlsTest::closeButtonSavesAndEnds() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    const QByteArray before = stage.SettingsFile();
    QVERIFY(!before.isEmpty());

    QTest::mousePress(m.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(m.windowHandle(), QPoint(140, 125));
    QTest::mouseRelease(m.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(m.pos(), QPoint(60, 45));

    // The close inside the program's event loop: the loop ends by the
    // window's request, not by the guard.
    QTimer::singleShot(0, &m, [&] { stage.Click(m.AntButtonClose); });
    QTimer::singleShot(10000, &m, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(m.Terminated());

    const QByteArray after = stage.SettingsFile();
    QVERIFY2(after.contains("SmeterTop=45;\r\nSmeterLeft=60;\r\n"), after);
    QCOMPARE(FileText(stage.BackupPath()), before);
}

// While the modal Setup dialog is open the meter window is not on top, so
// the dialog and other windows can come over it; the change is made on the
// native window, which stays the same, shown and in place.
void MeterControlsTest::setupDialogWithoutStayOnTop() {
    MeterStage stage(PlacedAt(120, 80));
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QWindow* native = m.windowHandle();
    const WId id = m.winId();

    struct {
        bool opened = false;
        bool modal = false;
        bool onTop = true;
        bool sameWindow = false;
        bool visible = false;
        QPoint place;
    } whileOpen;
    QTimer inspect;
    inspect.setInterval(5);
    connect(&inspect, &QTimer::timeout, &m, [&] {
        if (!m.FormSetup->isVisible())
            return;
        inspect.stop();
        whileOpen.opened = true;
        whileOpen.modal = QApplication::activeModalWidget() == m.FormSetup;
        whileOpen.onTop = m.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        whileOpen.sameWindow = m.windowHandle() == native && m.winId() == id;
        whileOpen.visible = m.isVisible() && native->isVisible();
        whileOpen.place = m.pos();
        m.FormSetup->reject();
    });
    HideCounter hides(&m);
    inspect.start();
    stage.Click(m.AntButtonSetup);
    inspect.stop();
    QCOMPARE(hides.count, 0);

    QVERIFY(whileOpen.opened);
    QVERIFY(whileOpen.modal);
    QVERIFY(!whileOpen.onTop);
    QVERIFY(whileOpen.sameWindow);
    QVERIFY(whileOpen.visible);
    QCOMPARE(whileOpen.place, QPoint(120, 80));

    QVERIFY(!m.FormSetup->isVisible());
    QVERIFY(m.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m.windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(m.windowHandle(), native);
    QCOMPARE(m.winId(), id);
    QVERIFY(m.isVisible());
    QCOMPARE(m.pos(), QPoint(120, 80));
}

METER_TEST_MAIN(MeterControlsTest)
#include "MeterControlsTest.moc"
