// The Setup dialog's components: the three pages, the banner with the two
// buttons over it, and the tab order. Places are in pixels within the parent.
#include "resources/ArtResources.h"
#include "ui/setup/RadioGroup.h"
#include "ui/setup/UnitSetup.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The sans font at a pixel height: the dialog's own font where the classic
// one is missing.
QFont SansFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* MakeLabel(QWidget* parent, int left, int top, int width, int height) {
    auto* label = new QLabel(parent);
    label->setGeometry(left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Navy, bold, 10 points.
void MakeTitle(QLabel* label) {
    label->setFont(SansFont(13, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
}

// A label sized to its caption.
QLabel* MakeCaption(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A picture label that paints the picture's twin drawn at twice the pixels
// where it is painted at a device pixel ratio above 1; pixmap() stays the 1x
// picture, which gives the label's size and look everywhere else.
class PictureLabel : public QLabel {
public:
    PictureLabel(QWidget* parent, const QString& resource)
        : QLabel(parent), FTwin(QPixmap::fromImage(art::LoadPicture2x(resource))) {
        setPixmap(QPixmap(resource));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatio();
        if (ratio <= 1 || FTwin.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        if (ratio != 2)
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        style()->drawItemPixmap(&painter, contentsRect(), alignment(), FTwin);
    }

private:
    QPixmap FTwin; // device pixel ratio 2
};

QLabel* MakePicture(QWidget* parent, const char* resource, int left, int top, int width,
                    int height) {
    auto* picture = new PictureLabel(parent, QString::fromLatin1(resource));
    picture->setGeometry(left, top, width, height);
    return picture;
}

} // namespace

void TFormSetup::CreateComponents() {
    setFont(SansFont(11));

    PageControlSetup = new QTabWidget(this);
    PageControlSetup->setGeometry(0, 0, 412, 233);
    CreateInfoPage();
    CreateCatPage();
    CreateSystemPage();

    ImageSponsor = MakePicture(this, art::kBanner, 0, 233, 412, 40);

    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setGeometry(240, 240, 75, 25);
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setGeometry(328, 240, 75, 25);

    SetTabOrder();

    // Groups carry their caption in the frame's top line, so the controls
    // placed under the caption stay clear of the frame. (The common style
    // puts the caption above the frame, which then cuts through them.)
    if (QStyle* inlineCaption = QStyleFactory::create(QStringLiteral("Windows"))) {
        inlineCaption->setParent(this);
        for (QGroupBox* group : findChildren<QGroupBox*>())
            group->setStyle(inlineCaption);
    }
}

void TFormSetup::CreateInfoPage() {
    TabInfo = new QWidget;
    PageControlSetup->addTab(TabInfo, QStringLiteral("Info"));

    // Inner bevel raised, outer lowered: an etched frame over the whole page.
    PanelInfo = new QFrame(TabInfo);
    PanelInfo->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* fill = new QVBoxLayout(TabInfo);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(PanelInfo);

    ImageInfo = MakePicture(PanelInfo, art::kInfo, 4, 4, 177, 98);
    LabelAcronimo = MakeLabel(PanelInfo, 186, 4, 215, 16);
    MakeTitle(LabelAcronimo);
    LabelVersione = MakeLabel(PanelInfo, 186, 20, 215, 13);
    MakeTitle(LabelVersione);
    LabelVersione->installEventFilter(this);
    LabelInizio = MakeLabel(PanelInfo, 186, 40, 215, 13);
    LabelAggiornamento = MakeLabel(PanelInfo, 186, 56, 215, 13);
    LabelProgramma = MakeLabel(PanelInfo, 186, 72, 215, 13);
    LabelProgramma->setWordWrap(true);
    LabelGrafica = MakeLabel(PanelInfo, 186, 88, 215, 13);
    LabelNome = MakeLabel(PanelInfo, 4, 114, 397, 16);
    LabelNome->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MakeTitle(LabelNome);
    LabelDisclaimer = MakeLabel(PanelInfo, 4, 140, 397, 57);
    LabelDisclaimer->setWordWrap(true);
}

void TFormSetup::CreateCatPage() {
    TabCAT = new QWidget;
    PageControlSetup->addTab(TabCAT, QStringLiteral("CAT"));

    // Aligned to the top: the page's full width.
    GroupBoxPerseus = new QGroupBox(QStringLiteral("CAT PowerSDR"), TabCAT);
    GroupBoxPerseus->setFixedHeight(73);
    auto* top = new QVBoxLayout(TabCAT);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(GroupBoxPerseus);
    top->addStretch();

    LabelCommPerseus = MakeCaption(GroupBoxPerseus, QStringLiteral("Serial port (COM)"), 8, 20);
    ComboBoxPerseus = new QComboBox(GroupBoxPerseus);
    ComboBoxPerseus->setGeometry(8, 36, 113, 21);
    // A name may also be typed; it stays out of the list, and no completion
    // turns a typed COM1 into COM10.
    ComboBoxPerseus->setEditable(true);
    ComboBoxPerseus->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxPerseus->setCompleter(nullptr);
    ButtonTestPerseus = new QPushButton(QStringLiteral("Check"), GroupBoxPerseus);
    ButtonTestPerseus->setGeometry(248, 36, 49, 21);
    StaticTextTestPersus = new QLabel(GroupBoxPerseus);
    // 97 wide, not the classic 89: in the wider sans font "Error on set DCB"
    // and "Reply Error: $00" need the room.
    StaticTextTestPersus->setGeometry(304, 36, 97, 21);
    StaticTextTestPersus->setAlignment(Qt::AlignCenter);
    StaticTextTestPersus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticTextTestPersus->setAutoFillBackground(true);

    RadioGroupRTX = new TRadioGroup(QStringLiteral("S-meter"),
                                    {QStringLiteral("RX 1"), QStringLiteral("RX 2")}, 2, TabCAT);
    RadioGroupRTX->setGeometry(0, 79, 153, 58);
    RadioGroupRTX->SetItemIndex(0);

    // dB added to every level from the link; empty for none. Signed, with
    // one decimal at most: the only text typed or pasted.
    GroupBoxCalibration = new QGroupBox(QStringLiteral("Calibration"), TabCAT);
    GroupBoxCalibration->setGeometry(159, 79, 242, 58);
    LabeledEditCalibration = new QLineEdit(GroupBoxCalibration);
    LabeledEditCalibration->setGeometry(8, 24, 57, 21);
    LabeledEditCalibration->setPlaceholderText(QStringLiteral("none"));
    LabeledEditCalibration->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"([+-]?\d{0,3}(\.\d?)?)")), LabeledEditCalibration));
    LabeledEditCalibration->installEventFilter(this);
    LabelCalibration =
        MakeCaption(GroupBoxCalibration, QStringLiteral("dB added to every &level"), 71, 27);
    LabelCalibration->setBuddy(LabeledEditCalibration);
}

void TFormSetup::CreateSystemPage() {
    TabSystem = new QWidget;
    PageControlSetup->addTab(TabSystem, QStringLiteral("System"));

    RadioGroupBackGr =
        new TRadioGroup(QStringLiteral("S-meter Box Type"),
                        {QStringLiteral("Wood"), QStringLiteral("Black")}, 2, TabSystem);
    RadioGroupBackGr->setGeometry(3, 0, 191, 57);
    RadioGroupBackGr->SetItemIndex(0);

    GroupBoxTimer = new QGroupBox(QStringLiteral("Timer"), TabSystem);
    GroupBoxTimer->setGeometry(3, 63, 191, 69);
    LabeledEditCATInterval = new QLineEdit(GroupBoxTimer);
    LabeledEditCATInterval->setGeometry(8, 32, 89, 21);
    LabeledEditCATInterval->installEventFilter(this);
    // The edit's label sits above it, 3 pixels apart.
    LabelCATInterval = MakeCaption(GroupBoxTimer, QStringLiteral("CAT Interval"), 8, 16);
    LabelCATInterval->setBuddy(LabeledEditCATInterval);

    RadioGroupAutoSynch = new TRadioGroup(
        QStringLiteral("Auto Synch"), {QStringLiteral("Off"), QStringLiteral("On")}, 2, TabSystem);
    RadioGroupAutoSynch->setGeometry(200, 0, 201, 57);
    RadioGroupAutoSynch->SetItemIndex(0);

    GroupBoxAvgType = new QGroupBox(QStringLiteral("Avg Type"), TabSystem);
    GroupBoxAvgType->setGeometry(200, 63, 201, 69);
    TrackBarAvgType = new QSlider(Qt::Horizontal, GroupBoxAvgType);
    TrackBarAvgType->setGeometry(0, 16, 201, 33);
    TrackBarAvgType->setRange(0, 5);
    TrackBarAvgType->setPageStep(2);
    TrackBarAvgType->setTickPosition(QSlider::TicksBelow);
    TrackBarAvgType->setTickInterval(1);
    LabelSlow = MakeCaption(GroupBoxAvgType, QStringLiteral("Slow"), 3, 48);
    LabelFast = MakeCaption(GroupBoxAvgType, QStringLiteral("Fast"), 178, 48);
    // The sans font here is wider than the classic one: "Fast" keeps the
    // right end it has there instead of running into the frame.
    LabelFast->move(std::min(178, 198 - LabelFast->width()), 48);
}

void TFormSetup::SetTabOrder() {
    std::vector<QWidget*> chain{ButtonOk, ButtonCancel, PageControlSetup, ComboBoxPerseus,
                                ButtonTestPerseus};
    const auto addItems = [&chain](const TRadioGroup* group) {
        for (QRadioButton* item : group->Items())
            chain.push_back(item);
    };
    addItems(RadioGroupRTX);
    chain.push_back(LabeledEditCalibration);
    addItems(RadioGroupBackGr);
    chain.push_back(LabeledEditCATInterval);
    addItems(RadioGroupAutoSynch);
    chain.push_back(TrackBarAvgType);
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}
