// What the window shows of the image button: pictures by state, transparent
// pixels over what lies beneath, and the two captions.
#include "AntButtonStage.h"

#include <QTest>

namespace {

// 25 x 23 pictures whose right part (x >= 15) is white: transparent.
constexpr QSize ButtonSize{25, 23};
// The columns x 15 to 24 over the full height, passed to Picture as the part painted white; white
// counts as transparent.
const QRect WhitePart(15, 0, 10, 23);
constexpr QPoint Opaque{5, 5};
constexpr QPoint Transparent{20, 5};

// The grey is light in red (200), so DarkPixels, which looks only at red below 100, finds the
// black caption text and never the background.
const QColor CaptionBackground(200, 200, 200);

// The bounding box of the dark (text) pixels of an image; null when none.
QRect DarkPixels(const QImage& image) {
    // The box grows by uniting one-pixel rectangles, and a null QRect united with one gives that
    // one. For example, dark pixels at (3,4) and (7,9) give QRect(3,4,5,6). An image with no dark
    // pixel stays null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A fixed pixel size and weight let topCaptionPlacement draw the same text itself and compare the
// boxes.
QFont CaptionFont() {
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    font.setBold(true);
    return font;
}

// A stage whose button is a grey 60 x 40 picture with black captions.
void SetUpCaptionButton(AntButtonStage& stage) {
    // Both the widget's own font and palette text colour and the top-caption font and colour are
    // set to black. Either kind of caption therefore shows up in DarkPixels.
    QPalette palette = stage.button->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    stage.button->setPalette(palette);
    stage.button->setFont(CaptionFont());
    stage.button->SetFontUp(CaptionFont());
    stage.button->SetFontUpColor(Qt::black);
    stage.button->SetBitmapUp(Picture({60, 40}, CaptionBackground));
}

} // namespace

class AntButtonPaintTest : public QObject {
    Q_OBJECT

private slots:
    void transparentPixelsShowParentAndRefusePresses();
    void transparentPixelsShowSiblingsBeneath();
    void pictureByState_data();
    void pictureByState();
    void picturesAreNotScaled_data();
    void picturesAreNotScaled();
    void transparentColorChangedAtRunTime();
    void clickOffsetMovesCaptionsOnly_data();
    void clickOffsetMovesCaptionsOnly();
    void topCaptionPlacement_data();
    void topCaptionPlacement();
    void captionsStopAt255Characters();
};

// Every pixel is checked: the white part must show the window beneath, colours::Red, and the rest
// the up colour.
void AntButtonPaintTest::transparentPixelsShowParentAndRefusePresses() {
    AntButtonStage stage;
    stage.button->SetBitmapUp(Picture(ButtonSize, colours::Up, WhitePart));
    stage.button->SetBitmapDown(Picture(ButtonSize, colours::Down, WhitePart));
    QVERIFY(stage.Show());
    QCOMPARE(stage.button->size(), ButtonSize);

    const QImage shown = stage.GrabButton();
    for (int y = 0; y < ButtonSize.height(); ++y)
        for (int x = 0; x < ButtonSize.width(); ++x)
            QCOMPARE(shown.pixelColor(x, y), WhitePart.contains(x, y) ? colours::Red : colours::Up);

    // A press on a transparent pixel must leave the button up, show no down picture and give no
    // click.
    stage.Press(Transparent);
    QCOMPARE(stage.button->State(), TAntButton::StateUp);
    QCOMPARE(stage.PixelAt(Opaque), colours::Up);
    stage.Release(Transparent);
    QCOMPARE(stage.Count("click"), 0);

    // The log is cleared so that only the opaque press and release below are compared.
    stage.log.clear();
    stage.Press(Opaque);
    // Pressing swaps in the down picture, but its white part must still show the window, not the
    // picture.
    QCOMPARE(stage.PixelAt(Opaque), colours::Down);
    QCOMPARE(stage.PixelAt(Transparent), colours::Red);
    stage.Release(Opaque);
    stage.log.removeAll("move");
    QCOMPARE(stage.log, QStringList({"down", "up", "click"}));
}

// A sibling filled with colours::Over lies under the button, and the button is raised above it.
// Transparent pixels must then show that sibling, not the window's own background.
void AntButtonPaintTest::transparentPixelsShowSiblingsBeneath() {
    AntButtonStage stage;
    auto* beneath = new QWidget(&stage.window);
    beneath->setGeometry(0, 0, 120, 90);
    beneath->setAutoFillBackground(true);
    QPalette palette = beneath->palette();
    palette.setColor(QPalette::Window, colours::Over);
    beneath->setPalette(palette);
    stage.button->raise();
    stage.button->SetBitmapUp(Picture(ButtonSize, colours::Up, WhitePart));
    QVERIFY(stage.Show());
    QCOMPARE(stage.PixelAt(Transparent), colours::Over);
    QCOMPARE(stage.PixelAt(Opaque), colours::Up);
}

// Rows with a picture missing expect the up picture in its place. With no up picture, a state
// without its own picture shows the window's red: "hover picture only, pressed" gives red, not the
// over picture.
void AntButtonPaintTest::pictureByState_data() {
    QTest::addColumn<QString>("pictures"); // U up, D down, O over, X disabled
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("shown");

    QTest::newRow("up") << "UDOX"
                        << "up" << colours::Up;
    QTest::newRow("hover") << "UDOX"
                           << "hover" << colours::Over;
    QTest::newRow("hover without hover picture") << "UDX"
                                                 << "hover" << colours::Up;
    QTest::newRow("pressed") << "UDOX"
                             << "pressed" << colours::Down;
    QTest::newRow("pressed without down picture") << "UOX"
                                                  << "pressed" << colours::Up;
    QTest::newRow("disabled") << "UDOX"
                              << "disabled" << colours::Disabled;
    QTest::newRow("disabled without its picture") << "UDO"
                                                  << "disabled" << colours::Up;
    QTest::newRow("disabled while pressed") << "UDOX"
                                            << "disabled while pressed" << colours::Disabled;
    QTest::newRow("hover picture only, up") << "O"
                                            << "up" << colours::Red;
    QTest::newRow("hover picture only, hover") << "O"
                                               << "hover" << colours::Over;
    QTest::newRow("hover picture only, pressed") << "O"
                                                 << "pressed" << colours::Red;
    QTest::newRow("no pictures, pressed") << ""
                                          << "pressed" << colours::Red;
}

void AntButtonPaintTest::pictureByState() {
    QFETCH(QString, pictures);
    QFETCH(QString, state);
    QFETCH(QColor, shown);

    AntButtonStage stage;
    TAntButton* button = stage.button;
    if (pictures.contains('U'))
        button->SetBitmapUp(Picture(ButtonSize, colours::Up, WhitePart));
    if (pictures.contains('D'))
        button->SetBitmapDown(Picture(ButtonSize, colours::Down, WhitePart));
    if (pictures.contains('O'))
        button->SetBitmapOver(Picture(ButtonSize, colours::Over, WhitePart));
    if (pictures.contains('X'))
        button->SetBitmapDisabled(Picture(ButtonSize, colours::Disabled, WhitePart));
    QVERIFY(stage.Show());

    // Hover is reached by moving onto an opaque pixel. The disabled row moves there too, so
    // disabling must win over hover.
    if (state == "hover" || state == "disabled")
        stage.Move(Opaque);
    if (state == "pressed" || state == "disabled while pressed")
        stage.Press(Opaque);
    if (state.startsWith("disabled"))
        button->SetEnabled(false);

    // Only the opaque point differs by state; the white part must show red whichever picture is
    // drawn.
    QCOMPARE(stage.PixelAt(Opaque), shown);
    QCOMPARE(stage.PixelAt(Transparent), colours::Red);
    // Pressed rows release again, so the test ends with the mouse button up.
    if (state.contains("pressed"))
        stage.Release(Opaque);
}

// Pictures are drawn unscaled from the top left corner. A 10 x 10 down picture covers up to (9,9),
// so (10,4) shows red. A 40 x 40 one is cut at the button's 25 x 23, whose last pixel is (24,22).
void AntButtonPaintTest::picturesAreNotScaled_data() {
    QTest::addColumn<QSize>("downSize");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("shown");

    QTest::newRow("smaller, inside it") << QSize(10, 10) << QPoint(9, 9) << colours::Down;
    QTest::newRow("smaller, beyond it") << QSize(10, 10) << QPoint(10, 4) << colours::Red;
    QTest::newRow("larger, corner") << QSize(40, 40) << QPoint(24, 22) << colours::Down;
}

void AntButtonPaintTest::picturesAreNotScaled() {
    QFETCH(QSize, downSize);
    QFETCH(QPoint, at);
    QFETCH(QColor, shown);

    AntButtonStage stage;
    stage.button->SetBitmapUp(Picture(ButtonSize, colours::Up));
    stage.button->SetBitmapDown(Picture(downSize, colours::Down));
    QVERIFY(stage.Show());
    // (1,1) is opaque, since this up picture has no white part, so the press takes the button to
    // its down picture.
    stage.Press(QPoint(1, 1));
    QCOMPARE(stage.PixelAt(at), shown);
    // The button keeps the up picture's size whatever size the down picture has.
    QCOMPARE(stage.GrabButton().size(), ButtonSize);
    stage.Release(QPoint(1, 1));
}

// The lower left block (0,12) to (14,22) is painted colours::Over, and yellowPoint (10,15) lies
// inside it. Making that colour the transparent one turns the block see-through and the white part
// visible as white.
void AntButtonPaintTest::transparentColorChangedAtRunTime() {
    AntButtonStage stage;
    const QPoint yellowPoint(10, 15);
    QImage picture = Picture(ButtonSize, colours::Up, WhitePart);
    QPainter(&picture).fillRect(QRect(0, 12, 15, 11), colours::Over);
    stage.button->SetBitmapUp(picture);
    QVERIFY(stage.Show());

    stage.button->SetTransparentColor(colours::Over);
    QCOMPARE(stage.button->TransparentColor(), colours::Over);
    // Drawing follows the new colour at once ...
    QCOMPARE(stage.PixelAt(yellowPoint), colours::Red);
    QCOMPARE(stage.PixelAt(Transparent), colours::White);
    // ... hit testing keeps the old one.
    QVERIFY(stage.button->IsOpaqueAt(yellowPoint.x(), yellowPoint.y()));
    QVERIFY(!stage.button->IsOpaqueAt(Transparent.x(), Transparent.y()));
    stage.Press(yellowPoint);
    QCOMPARE(stage.button->State(), TAntButton::StatePressed);
    stage.Release(yellowPoint);
    QCOMPARE(stage.Count("click"), 1);

    // A palette change builds the mask again with the new colour.
    stage.button->setPalette(QPalette(Qt::darkCyan));
    // After the palette change the mask follows the new colour: the block no longer takes presses
    // and the white part now does.
    QVERIFY(!stage.button->IsOpaqueAt(yellowPoint.x(), yellowPoint.y()));
    QVERIFY(stage.button->IsOpaqueAt(Transparent.x(), Transparent.y()));
}

void AntButtonPaintTest::clickOffsetMovesCaptionsOnly_data() {
    QTest::addColumn<bool>("topCaption");
    QTest::addColumn<bool>("offsetClick");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("expectedShift");

    QTest::newRow("caption, offset on") << false << true << QPoint(3, 2) << QPoint(3, 2);
    QTest::newRow("caption, offset off") << false << false << QPoint(3, 2) << QPoint(0, 0);
    QTest::newRow("top caption, offset on") << true << true << QPoint(-2, 4) << QPoint(-2, 4);
    QTest::newRow("top caption, offset off") << true << false << QPoint(-2, 4) << QPoint(0, 0);
}

// The down picture's 3 x 3 corner is colours::Over. Checking pixel (0,0) while pressed shows that
// the picture itself is drawn unshifted while the caption moves.
void AntButtonPaintTest::clickOffsetMovesCaptionsOnly() {
    QFETCH(bool, topCaption);
    QFETCH(bool, offsetClick);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, expectedShift);

    AntButtonStage stage;
    SetUpCaptionButton(stage);
    QImage down = Picture({60, 40}, CaptionBackground);
    QPainter(&down).fillRect(QRect(0, 0, 3, 3), colours::Over);
    stage.button->SetBitmapDown(down);
    // The top caption's offsets of 10 keep its text inside the 40-pixel-high picture.
    if (topCaption) {
        stage.button->SetCaptionUp("Hi");
        stage.button->SetOffsetUpX(10);
        stage.button->SetOffsetUpY(10);
    } else {
        stage.button->SetCaption("Hi");
    }
    stage.button->SetOffsetClick(offsetClick);
    stage.button->SetOffsetClickX(offset.x());
    stage.button->SetOffsetClickY(offset.y());
    QVERIFY(stage.Show());

    const QRect upText = DarkPixels(stage.GrabButton());
    // A null box would mean no caption was drawn, and the shift comparison below would then prove
    // nothing.
    QVERIFY(!upText.isNull());
    // (30,38) is opaque and, with this font and text, lies below the captions.
    stage.Press(QPoint(30, 38));
    const QImage pressed = stage.GrabButton();
    QCOMPARE(DarkPixels(pressed), upText.translated(expectedShift));
    QCOMPARE(pressed.pixelColor(0, 0), colours::Over);
    stage.Release(QPoint(30, 38));
    // After release the caption must return to exactly where it was before the press.
    QCOMPARE(DarkPixels(stage.GrabButton()), upText);
}

void AntButtonPaintTest::topCaptionPlacement_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("expectedAlignment");

    QTest::newRow("left") << int(cupLeft) << QPoint(4, 8) << int(Qt::AlignLeft);
    QTest::newRow("centre") << int(cupCenter) << QPoint(0, 6) << int(Qt::AlignHCenter);
    QTest::newRow("right") << int(cupRight) << QPoint(-5, 12) << int(Qt::AlignRight);
}

// Only the boxes of dark pixels are compared, not every pixel, so small differences in
// antialiasing do not matter. For the centre row, offset (0,6) gives a text rectangle at (0,3), 60
// x 40, centred across and top aligned.
void AntButtonPaintTest::topCaptionPlacement() {
    QFETCH(int, align);
    QFETCH(QPoint, offset);
    QFETCH(int, expectedAlignment);

    AntButtonStage stage;
    SetUpCaptionButton(stage);
    stage.button->SetCaptionUp("Ab");
    stage.button->SetAlignUpCaption(static_cast<TAlignCaptionUp>(align));
    stage.button->SetOffsetUpX(offset.x());
    stage.button->SetOffsetUpY(offset.y());
    QVERIFY(stage.Show());

    // One line at the top of the button's rectangle moved by the offsets and
    // raised by 3 pixels.
    QImage expected(60, 40, QImage::Format_RGB32);
    expected.fill(CaptionBackground);
    QPainter painter(&expected);
    painter.setFont(CaptionFont());
    painter.setPen(Qt::black);
    painter.drawText(QRect(offset.x(), offset.y() - 3, 60, 40),
                     Qt::AlignTop | Qt::TextSingleLine | Qt::Alignment(expectedAlignment), "Ab");
    painter.end();
    QCOMPARE(DarkPixels(stage.GrabButton()), DarkPixels(expected));
}

// The smaller font lets 255 characters fit on the button, and the picture is made 10 pixels wider
// than the text. The window grows with it so the whole button shows.
void AntButtonPaintTest::captionsStopAt255Characters() {
    AntButtonStage stage;
    SetUpCaptionButton(stage);
    QFont tiny = CaptionFont();
    tiny.setPixelSize(6);
    stage.button->SetFontUp(tiny);
    // 254 spaces put the W at the 255th place, the last one drawn.
    const QString lastDrawn = QString(254, ' ') + "W";
    const int width = QFontMetrics(tiny).horizontalAdvance(lastDrawn) + 10;
    stage.button->SetBitmapUp(Picture({width, 40}, CaptionBackground));
    stage.button->SetOffsetUpY(10);
    stage.window.resize(width + 40, 90);
    QVERIFY(stage.Show());

    // Spaces push the W to the last place drawn, then one place beyond it.
    stage.button->SetCaptionUp(lastDrawn);
    QVERIFY(!DarkPixels(stage.GrabButton()).isNull());
    // With 255 spaces the W is the 256th character. It must not be drawn, so no dark pixel
    // remains.
    stage.button->SetCaptionUp(QString(255, ' ') + "W");
    QVERIFY(DarkPixels(stage.GrabButton()).isNull());
}

QTEST_MAIN(AntButtonPaintTest)
#include "AntButtonPaintTest.moc"
