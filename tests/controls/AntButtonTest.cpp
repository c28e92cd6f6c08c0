// Construction, size and loading, and the accelerator of the image button.
#include "AntButtonStage.h"

#include <QTest>

// Qt Test runs each private slot as one test, and every slot ending in _data supplies the rows
// that the slot of the same name reads through QFETCH.
class AntButtonTest : public QObject {
    Q_OBJECT

private slots:
    void valuesAfterConstruction();
    void sizeSnapsToBitmapUp();
    void loadingKeepsStoredBounds_data();
    void loadingKeepsStoredBounds();
    void hoverPictureAloneGivesSizeAndMask();
    void emptiedUpPictureFallsBackToHoverMask();
    void paletteChangeKeepsButtonWithoutPictures();
    void accelerator_data();
    void accelerator();
    void acceleratorFollowsNewWindow();
};

// The button takes its font from the parent while FontUp stays a default QFont. With no mask,
// IsOpaqueAt answers true even at (-100, 500), far outside the 50x50 bounds.
void AntButtonTest::valuesAfterConstruction() {
    QWidget parent;
    parent.setFont(QFont("DejaVu Sans", 13));
    TAntButton button(&parent);
    QCOMPARE(button.geometry(), QRect(0, 0, 50, 50));
    QCOMPARE(button.TransparentColor(), colours::White);
    QVERIFY(button.BitmapUp().isNull());
    QVERIFY(button.BitmapDown().isNull());
    QVERIFY(button.BitmapOver().isNull());
    QVERIFY(button.BitmapDisabled().isNull());
    QVERIFY(button.Caption().isEmpty());
    QVERIFY(button.CaptionUp().isEmpty());
    QVERIFY(button.Enabled());
    QCOMPARE(button.font(), parent.font());
    QCOMPARE(button.FontUp(), QFont());
    QCOMPARE(button.OffsetUpX(), 0);
    QCOMPARE(button.OffsetUpY(), 0);
    QCOMPARE(button.AlignUpCaption(), cupLeft);
    QCOMPARE(button.OffsetClick(), false);
    QCOMPARE(button.OffsetClickX(), 1);
    QCOMPARE(button.OffsetClickY(), 1);
    QCOMPARE(button.State(), TAntButton::StateUp);
    QCOMPARE(button.MouseInside(), false);
    QVERIFY(!button.HasMask());
    QVERIFY(button.IsOpaqueAt(-100, 500));
}

// Once BitmapUp is set, the size always follows the picture while the position is still taken from
// the request: SetBounds(10, 20, 100, 100) gives (10, 20, 25, 23).
void AntButtonTest::sizeSnapsToBitmapUp() {
    AntButtonStage stage;
    stage.button->SetBounds(0, 0, 50, 50);
    stage.button->SetBitmapUp(Picture({25, 23}, colours::Up));
    QCOMPARE(stage.button->geometry(), QRect(0, 0, 25, 23));
    stage.button->SetBounds(10, 20, 100, 100);
    QCOMPARE(stage.button->geometry(), QRect(10, 20, 25, 23));

    // Geometry set through QWidget itself snaps back as well.
    QVERIFY(stage.Show());
    // The position 30,40 is kept and only the size is snapped, so the check sees that setGeometry
    // is overridden on size alone.
    stage.button->setGeometry(30, 40, 60, 10);
    QCOMPARE(stage.button->geometry(), QRect(30, 40, 25, 23));
    stage.button->resize(5, 5);
    QCOMPARE(stage.button->size(), QSize(25, 23));

    // Pictures other than BitmapUp do not change the size.
    stage.button->SetBitmapOver(Picture({40, 40}, colours::Over));
    stage.button->SetBitmapDown(Picture({40, 40}, colours::Down));
    QCOMPARE(stage.button->size(), QSize(25, 23));
}

// sizeWhileLoading is the geometry between BeginLoading and EndLoading. The up picture's size
// waits for EndLoading (40x40 becomes 25x23), but a lone hover picture sizes the button at once.
// hasMask is false only when there are no pictures.
void AntButtonTest::loadingKeepsStoredBounds_data() {
    QTest::addColumn<QSize>("upSize");
    QTest::addColumn<QSize>("overSize");
    QTest::addColumn<QSize>("sizeWhileLoading");
    QTest::addColumn<QSize>("sizeAfterLoading");
    QTest::addColumn<bool>("hasMask");

    QTest::newRow("up picture") << QSize(25, 23) << QSize() << QSize(40, 40) << QSize(25, 23)
                                << true;
    QTest::newRow("up and hover pictures")
        << QSize(25, 23) << QSize(30, 30) << QSize(40, 40) << QSize(25, 23) << true;
    // With no up picture the hover picture gives its size as soon as it arrives.
    QTest::newRow("hover picture only")
        << QSize() << QSize(30, 30) << QSize(30, 30) << QSize(30, 30) << true;
    QTest::newRow("no pictures") << QSize() << QSize() << QSize(40, 40) << QSize(40, 40) << false;
}

// SetBounds is called after BeginLoading, so the stored position 7,9 must survive EndLoading while
// the size may still snap to a picture.
void AntButtonTest::loadingKeepsStoredBounds() {
    QFETCH(QSize, upSize);
    QFETCH(QSize, overSize);
    QFETCH(QSize, sizeWhileLoading);
    QFETCH(QSize, sizeAfterLoading);
    QFETCH(bool, hasMask);

    QWidget window;
    TAntButton button(&window);
    button.BeginLoading();
    QVERIFY(button.IsLoading());
    button.SetBounds(7, 9, 40, 40);
    if (upSize.isValid())
        button.SetBitmapUp(Picture(upSize, colours::Up));
    if (overSize.isValid())
        button.SetBitmapOver(Picture(overSize, colours::Over));
    QCOMPARE(button.geometry(), QRect(QPoint(7, 9), sizeWhileLoading));

    button.EndLoading();
    QVERIFY(!button.IsLoading());
    QCOMPARE(button.geometry(), QRect(QPoint(7, 9), sizeAfterLoading));
    QCOMPARE(button.HasMask(), hasMask);
}

// The white strip at x 20..29 matches the default TransparentColor, so it is cut out of the mask.
// x 30 lies just past the 30-pixel width.
void AntButtonTest::hoverPictureAloneGivesSizeAndMask() {
    QWidget window;
    TAntButton button(&window);
    button.SetBitmapOver(Picture({30, 30}, colours::Over, QRect(20, 0, 10, 30)));
    QCOMPARE(button.size(), QSize(30, 30));
    QVERIFY(button.IsOpaqueAt(5, 5));
    QVERIFY(!button.IsOpaqueAt(25, 5));
    QVERIFY(!button.IsOpaqueAt(30, 5)); // off the mask
}

// The up picture's left five columns are white and the hover picture's right five columns are
// white. While BitmapUp exists its mask decides, so (2,2) is see-through and (22,2) is solid.
void AntButtonTest::emptiedUpPictureFallsBackToHoverMask() {
    QWidget window;
    TAntButton button(&window);
    button.SetBitmapUp(Picture({25, 23}, colours::Up, QRect(0, 0, 5, 23)));
    button.SetBitmapOver(Picture({25, 23}, colours::Over, QRect(20, 0, 5, 23)));
    QVERIFY(!button.IsOpaqueAt(2, 2));
    QVERIFY(button.IsOpaqueAt(22, 2));

    // Emptying BitmapUp hands the mask to the hover picture, which flips both points.
    button.SetBitmapUp(QImage());
    QVERIFY(button.IsOpaqueAt(2, 2));
    QVERIFY(!button.IsOpaqueAt(22, 2));

    // With no picture left the whole button takes the mouse.
    button.SetBitmapOver(QImage());
    QVERIFY(!button.HasMask());
    QVERIFY(button.IsOpaqueAt(22, 2));
    QCOMPARE(button.size(), QSize(25, 23));
}

// A palette change on the parent, with no pictures loaded, must leave the stored bounds and the
// absence of a mask as they were.
void AntButtonTest::paletteChangeKeepsButtonWithoutPictures() {
    QWidget window;
    TAntButton button(&window);
    button.SetBounds(3, 4, 60, 30);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colours::Red);
    window.setPalette(palette);
    QCOMPARE(button.geometry(), QRect(3, 4, 60, 30));
    QVERIFY(!button.HasMask());
}

// In these rows & marks the next letter, matched in either case, and && is a literal ampersand. So
// "&&Go" has no accelerator, "&&&Go" has G, a trailing & marks nothing, and a disabled button
// takes no key.
void AntButtonTest::accelerator_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("consumed");

    QTest::newRow("lower case") << "&Go"
                                << "g" << true << true;
    QTest::newRow("upper case") << "&Go"
                                << "G" << true << true;
    QTest::newRow("inside the word") << "Settin&gs"
                                     << "G" << true << true;
    QTest::newRow("other letter") << "&Go"
                                  << "o" << true << false;
    QTest::newRow("disabled") << "&Go"
                              << "g" << false << false;
    QTest::newRow("doubled ampersand") << "&&Go"
                                       << "g" << true << false;
    QTest::newRow("after a doubled ampersand") << "&&&Go"
                                               << "g" << true << true;
    QTest::newRow("ampersand typed") << "&&Go"
                                     << "&" << true << false;
    QTest::newRow("trailing ampersand") << "Go&"
                                        << "g" << true << false;
    QTest::newRow("no caption") << ""
                                << "g" << true << false;
}

// The same key goes first to the window and then to the focused child. A consumed key both clicks
// the button and never reaches the window's keyPressEvent; the counts build up across the two
// steps, so the second checks expect 2.
void AntButtonTest::accelerator() {
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QFETCH(bool, consumed);

    AntButtonStage stage;
    stage.button->SetCaption(caption);
    stage.button->SetEnabled(enabled);
    // A child with focus that has no use for letters passes them on to the window.
    auto* focused = new QWidget(&stage.window);
    focused->setGeometry(0, 0, 10, 10);
    focused->setFocusPolicy(Qt::StrongFocus);
    QVERIFY(stage.Show());

    // keyClick takes a char here, so the typed string's first character is sent as Latin-1.
    QTest::keyClick(&stage.window, typed.at(0).toLatin1());
    QCOMPARE(stage.Count("click"), consumed ? 1 : 0);
    QCOMPARE(stage.window.reachedKeys.size(), consumed ? 0 : 1);

    QTest::keyClick(focused, typed.at(0).toLatin1());
    QCOMPARE(stage.Count("click"), consumed ? 2 : 0);
    QCOMPARE(stage.window.reachedKeys.size(), consumed ? 0 : 2);
}

// The stage's own button has an empty caption, so 'r' can only match this button. That shows its
// accelerator works in a window it joined after being made.
void AntButtonTest::acceleratorFollowsNewWindow() {
    AntButtonStage stage;
    int clicks = 0;
    // Declared after the stage, this local is destroyed first, and its QObject destructor takes it
    // out of the window's children before the window deletes them.
    TAntButton button; // made before its window, as a top-level widget
    QObject::connect(&button, &TAntButton::OnClick, [&clicks] { ++clicks; });
    button.SetCaption("&Run");
    button.setParent(&stage.window);
    QVERIFY(stage.Show());
    QTest::keyClick(&stage.window, 'r');
    QCOMPARE(clicks, 1);
    QVERIFY(stage.window.reachedKeys.isEmpty());
}

// QTEST_MAIN supplies main, making the application object and running every slot. The moc include
// is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(AntButtonTest)
#include "AntButtonTest.moc"
