// Presses, moves and releases on the image button, driven through its window.
#include "AntButtonStage.h"

#include <QTest>

namespace {

// A 25 x 23 up picture whose right part (x >= 15) is white: transparent.
constexpr QPoint Opaque{5, 5};
constexpr QPoint Transparent{20, 5};
// Inside the window, off the button.
constexpr QPoint Outside{60, 50};

// Maps the point names a script uses. Any name but "opaque" or "transparent" gives Outside, so a
// misspelt name quietly means a point off the button rather than a failure.
QPoint PointNamed(const QString& name) {
    if (name == "opaque")
        return Opaque;
    if (name == "transparent")
        return Transparent;
    return Outside;
}

} // namespace

// Each test builds its own AntButtonStage, so no button, window or event log carries over from one
// test to the next.
class AntButtonMouseTest : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void mouseUpComesBeforeClick();
    void disabledButtonStillReportsMouse();
    void disabledWhilePressed();
    void twoQuickClicks();
    void hoverFollowsOpaquePixels();
};

// A script is steps joined by "; ", each a verb and a point name. statesAfterSteps holds State()
// as a number after each step, one per step, joined by spaces. clicks is how many "click" entries
// the log gets. mouseInside is MouseInside() once the script ends. In "press transparent, release
// opaque" the press leaves the state as it was, yet the release over an opaque pixel still counts
// as a click.
void AntButtonMouseTest::sequences_data() {
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("statesAfterSteps");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("mouseInside");

    // Steps: press / rpress / move / release / rrelease, each at a named point.
    QTest::newRow("click on opaque") << true << "press opaque; release opaque"
                                     << "2 0" << 1 << true;
    QTest::newRow("drag off and release outside")
        << true << "press opaque; move outside; release outside"
        << "2 2 0" << 0 << false;
    QTest::newRow("drag off and back")
        << true << "press opaque; move transparent; move outside; move opaque; release opaque"
        << "2 2 2 2 0" << 1 << true;
    QTest::newRow("press opaque, release transparent")
        << true << "press opaque; move transparent; release transparent"
        << "2 2 0" << 0 << false;
    QTest::newRow("press transparent, release opaque")
        << true << "press transparent; move opaque; release opaque"
        << "0 0 0" << 1 << true;
    QTest::newRow("press transparent, release transparent")
        << true << "press transparent; release transparent"
        << "0 0" << 0 << false;
    QTest::newRow("right button on opaque") << true << "rpress opaque; rrelease opaque"
                                            << "0 0" << 0 << true;
    // Without a mask every point counts, outside too; Qt's leave after the
    // release then clears the inside flag.
    QTest::newRow("no pictures: press and release outside")
        << false << "press opaque; move outside; release outside"
        << "2 2 0" << 1 << false;
}

// The "down" and "up" counts are compared with how often "press" and "release" occur in the script
// text. "rpress" and "rrelease" contain those words, so a right-button press and release must also
// log down and up: the right-button row expects one of each but no click.
void AntButtonMouseTest::sequences() {
    QFETCH(bool, withPicture);
    QFETCH(QString, script);
    QFETCH(QString, statesAfterSteps);
    QFETCH(int, clicks);
    QFETCH(bool, mouseInside);

    AntButtonStage stage;
    if (withPicture)
        stage.button->SetBitmapUp(Picture({25, 23}, colours::Up, QRect(15, 0, 10, 23)));
    QVERIFY(stage.Show());

    QStringList states;
    for (const QString& step : script.split("; ")) {
        const QStringList parts = step.split(' ');
        const QPoint at = PointNamed(parts.at(1));
        if (parts.at(0) == "press")
            stage.Press(at);
        else if (parts.at(0) == "rpress")
            stage.Press(at, Qt::RightButton);
        else if (parts.at(0) == "move")
            stage.Move(at);
        else if (parts.at(0) == "release")
            stage.Release(at);
        else if (parts.at(0) == "rrelease")
            stage.Release(at, Qt::RightButton);
        else
            QFAIL(qPrintable("unknown step " + step));
        // One state is recorded per step, so statesAfterSteps must have exactly as many numbers as
        // the script has steps.
        states << QString::number(stage.button->State());
    }
    QCOMPARE(states.join(' '), statesAfterSteps);
    QCOMPARE(stage.Count("click"), clicks);
    QCOMPARE(stage.Count("down"), script.count("press"));
    QCOMPARE(stage.Count("up"), script.count("release"));
    QCOMPARE(stage.button->MouseInside(), mouseInside);
}

// Press and Release can log moves, which are dropped before comparing. The click handler must
// already see StateUp, so the state returns to up before OnClick fires.
void AntButtonMouseTest::mouseUpComesBeforeClick() {
    AntButtonStage stage;
    stage.button->SetBitmapUp(Picture({25, 23}, colours::Up));
    int stateSeenByClick = -1;
    QObject::connect(stage.button, &TAntButton::OnClick,
                     [&] { stateSeenByClick = stage.button->State(); });
    QVERIFY(stage.Show());
    stage.Press(Opaque);
    stage.Release(Opaque);
    stage.log.removeAll("move");
    QCOMPARE(stage.log, QStringList({"down", "up", "click"}));
    QCOMPARE(stateSeenByClick, TAntButton::StateUp);
}

// A disabled button still logs down, up and move and tracks MouseInside. It stays StateDisabled
// throughout and never clicks.
void AntButtonMouseTest::disabledButtonStillReportsMouse() {
    AntButtonStage stage;
    stage.button->SetBitmapUp(Picture({25, 23}, colours::Up));
    stage.button->SetEnabled(false);
    QVERIFY(stage.Show());
    stage.Move(Opaque);
    stage.Press(Opaque);
    QCOMPARE(stage.button->State(), TAntButton::StateDisabled);
    stage.Release(Opaque);
    QCOMPARE(stage.button->State(), TAntButton::StateDisabled);
    QCOMPARE(stage.Count("click"), 0);
    QCOMPARE(stage.Count("down"), 1);
    QCOMPARE(stage.Count("up"), 1);
    QVERIFY(stage.Count("move") >= 1);
    QVERIFY(stage.button->MouseInside());
}

// Disabling during a press cancels the click on release. Enabling afterwards gives StateUp, not
// the pressed state the mouse last left.
void AntButtonMouseTest::disabledWhilePressed() {
    AntButtonStage stage;
    stage.button->SetBitmapUp(Picture({25, 23}, colours::Up));
    QVERIFY(stage.Show());
    stage.Press(Opaque);
    QCOMPARE(stage.button->State(), TAntButton::StatePressed);
    stage.button->SetEnabled(false);
    QCOMPARE(stage.button->State(), TAntButton::StateDisabled);
    stage.Release(Opaque);
    QCOMPARE(stage.button->State(), TAntButton::StateDisabled);
    QCOMPARE(stage.Count("click"), 0);
    stage.button->SetEnabled(true);
    QCOMPARE(stage.button->State(), TAntButton::StateUp);
}

// The second press of a double click must count as an ordinary press and click, giving two of each
// rather than one click and a double-click.
void AntButtonMouseTest::twoQuickClicks() {
    AntButtonStage stage;
    stage.button->SetBitmapUp(Picture({25, 23}, colours::Up));
    QVERIFY(stage.Show());
    QTest::mouseDClick(stage.window.windowHandle(), Qt::LeftButton, {}, stage.ToWindow(Opaque));
    QCOMPARE(stage.Count("click"), 2);
    QCOMPARE(stage.Count("down"), 2);
    QCOMPARE(stage.Count("up"), 2);
}

// With the white part transparent, MouseInside follows the opaque pixels as the mouse moves within
// the button.
void AntButtonMouseTest::hoverFollowsOpaquePixels() {
    AntButtonStage stage;
    stage.button->SetBitmapUp(Picture({25, 23}, colours::Up, QRect(15, 0, 10, 23)));
    QVERIFY(stage.Show());
    stage.Move(Opaque);
    QVERIFY(stage.button->MouseInside());
    stage.Move(Transparent);
    QVERIFY(!stage.button->MouseInside());
    stage.Move(Opaque);
    QVERIFY(stage.button->MouseInside());
    // Straight off the button: no move reaches it, the leave does.
    const int moves = stage.Count("move");
    // Outside lies off the button's rectangle, so the button gets no move here; only Qt's leave
    // event can clear MouseInside.
    stage.Move(Outside);
    QCOMPARE(stage.Count("move"), moves);
    QVERIFY(!stage.button->MouseInside());
}

QTEST_MAIN(AntButtonMouseTest)
#include "AntButtonMouseTest.moc"
