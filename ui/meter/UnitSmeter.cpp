#include "ui/meter/UnitSmeter.h"

#include "core/WindowPlace.h"
#include "resources/ArtResources.h"
#include "ui/meter/ArrivalWatch.h"
#include "resources/MeterLayout.h"
#include "ui/controls/UnitAntButton.h"
#include "ui/meter/CalibrationMenu.h"
#include "ui/meter/ErrorBox.h"
#include "ui/meter/FaceImage.h"
#include "ui/meter/FaceMenu.h"
#include "ui/meter/HistoryMenu.h"
#include "ui/meter/NeedlePaintBox.h"
#include "ui/meter/PeakHoldMenu.h"
#include "ui/meter/RecordingMenu.h"
#include "ui/setup/UnitSetup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int kButtonTop = layout::kButtonTop;
constexpr QPoint kLamp1(layout::kLampRx1.x, layout::kLampRx1.y);
constexpr QPoint kLamp2(layout::kLampRx2.x, layout::kLampRx2.y);
constexpr QRect kPaintArea(layout::kPaintArea.x, layout::kPaintArea.y, layout::kPaintArea.width,
                           layout::kPaintArea.height);

} // namespace

TFormSmeter::TFormSmeter(const std::string& slotFolder)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    FPlaceUnknown = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    setWindowTitle(QStringLiteral("Vorrim-Rozi"));
    setFixedSize(layout::kWindow.width, layout::kWindow.height);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);
    QIcon icon;
    for (const char* resource :
         {art::kIcon16, art::kIcon32, art::kIcon48, art::kIcon64, art::kIcon128, art::kIcon256})
        icon.addFile(QString::fromLatin1(resource));
    setWindowIcon(icon);

    CreateComponents();
    FDrawnNeedle = NeedleShapeAt(FNeedleAngle);
    FormCreate(slotFolder);
    // The dialog reads the about texts that the create steps set.
    FormSetup = new TFormSetup(*this, this);
    FaceMenu = new TFaceMenu(this);
    AddCalibrateEntry(*this);
    History = AddHistory(*this);
    AddPeakHoldToggle(*this);
    Recording = AddRecording(*this);
}

TFormSmeter::~TFormSmeter() {
    // The dialog first: a port check it runs ends while the port is there.
    delete FormSetup;
    FormSetup = nullptr;
    delete History;
    History = nullptr;
    Timer_CAT->stop();
    TimerAutoStart->stop();
    FormDestroy();
}

TAntButton* TFormSmeter::MakeButton(int left, const char* up, const char* down,
                                    const char* disabled) {
    auto* button = new TAntButton(this);
    button->BeginLoading();
    button->SetBitmapUp(QImage(QString::fromLatin1(up)));
    button->SetBitmapDown(QImage(QString::fromLatin1(down)));
    if (disabled)
        button->SetBitmapDisabled(QImage(QString::fromLatin1(disabled)));
    // The twins for screens of a ratio above 1, each after its 1x picture.
    button->SetBitmapUp2x(art::LoadPicture2x(QString::fromLatin1(up)));
    button->SetBitmapDown2x(art::LoadPicture2x(QString::fromLatin1(down)));
    if (disabled)
        button->SetBitmapDisabled2x(art::LoadPicture2x(QString::fromLatin1(disabled)));
    button->SetTransparentColor(Qt::white);
    button->SetOffsetClick(false);
    button->SetBounds(left, kButtonTop, layout::kButtonSize.width, layout::kButtonSize.height);
    button->EndLoading();
    return button;
}

void TFormSmeter::CreateComponents() {
    ImageSfondoAmbra = new TFaceImage(this, QString::fromLatin1(art::kFaceWood), 0, 0);
    ImageSfondoAmbra->hide();
    ImageSfondoBianco = new TFaceImage(this, QString::fromLatin1(art::kFaceBlack), 0, 0);

    AntButtonClose = MakeButton(layout::kButtonCloseLeft, art::kCloseUp, art::kCloseDown);
    AntButtonBackGround =
        MakeButton(layout::kButtonMinimiseLeft, art::kMinimiseUp, art::kMinimiseDown);
    AntButtonSetup =
        MakeButton(layout::kButtonSetupLeft, art::kSetupUp, art::kSetupDown, art::kSetupDisabled);
    AntButtonSynch = MakeButton(layout::kButtonSynchLeft, art::kSynchUp, art::kSynchDown);
    AntButtonSynchOn = MakeButton(layout::kButtonSynchLeft, art::kSynchOnUp, art::kSynchOnDown);
    AntButtonSynchOn->hide();
    AntButtonAVG = MakeButton(layout::kButtonAvgLeft, art::kAvgUp, art::kAvgDown);
    AntButtonAVGOn = MakeButton(layout::kButtonAvgLeft, art::kAvgOnUp, art::kAvgOnDown);

    ImageRTX1_Off =
        new TFaceImage(this, QString::fromLatin1(art::kLampRx1Off), kLamp1.x(), kLamp1.y());
    ImageRTX1_On =
        new TFaceImage(this, QString::fromLatin1(art::kLampRx1On), kLamp1.x(), kLamp1.y());
    ImageRTX1_On->hide();
    ImageRTX2_On =
        new TFaceImage(this, QString::fromLatin1(art::kLampRx2On), kLamp2.x(), kLamp2.y());
    ImageRTX2_On->hide();
    ImageRTX2_Off =
        new TFaceImage(this, QString::fromLatin1(art::kLampRx2Off), kLamp2.x(), kLamp2.y());

    PaintBoxSmeter = new TNeedlePaintBox(this, kPaintArea.x(), kPaintArea.y(), kPaintArea.width(),
                                         kPaintArea.height());
    PaintBoxSmeter->SetOnPaint(
        [this](QPainter& painter, const QRegion& region) { PaintBoxSmeterPaint(painter, region); });

    Timer_CAT = new QTimer(this);
    TimerAutoStart = new QTimer(this);
    Arrivals = new ArrivalWatch([this] { return InputArrived(); }, this);
    TimerAutoStart->setInterval(25);

    for (QWidget* area :
         {static_cast<QWidget*>(ImageSfondoAmbra), static_cast<QWidget*>(ImageSfondoBianco),
          static_cast<QWidget*>(PaintBoxSmeter)})
        area->installEventFilter(this);

    connect(AntButtonClose, &TAntButton::OnClick, this, &TFormSmeter::AntButtonCloseClick);
    connect(AntButtonBackGround, &TAntButton::OnClick, this,
            &TFormSmeter::AntButtonBackGroundClick);
    connect(AntButtonSetup, &TAntButton::OnClick, this, &TFormSmeter::AntButtonSetupClick);
    connect(AntButtonSynch, &TAntButton::OnClick, this, [this] { AntButtonSynchClick(); });
    connect(AntButtonSynchOn, &TAntButton::OnClick, this, [this] { AntButtonSynchOnClick(); });
    connect(AntButtonAVG, &TAntButton::OnClick, this, [this] { AntButtonAVGClick(); });
    connect(AntButtonAVGOn, &TAntButton::OnClick, this, [this] { AntButtonAVGOnClick(); });
    connect(Timer_CAT, &QTimer::timeout, this, [this] { Timer_CATTimer(); });
    connect(TimerAutoStart, &QTimer::timeout, this, [this] { TimerAutoStartTimer(); });
}

bool TFormSmeter::Run() {
    FormShow();
    if (Terminated()) {
        // No box has told of it: a line on stderr does.
        if (!QuietEndReason().empty())
            WriteErrorLine(QString::fromStdString(QuietEndReason()));
        return false;
    }
    show();
    return true;
}

void TFormSmeter::ShowErrorBox(const std::string& text) {
    ShowErrorMessage(this, QString::fromStdString(text));
}

void TFormSmeter::ShowLinkTrouble(const std::string& text) {
    const QString trouble = QString::fromStdString(text);
    PaintBoxSmeter->setToolTip(trouble);
    if (!trouble.isEmpty())
        WriteErrorLine(trouble);
}

// --- Face, lamps and needle ---

void TFormSmeter::ShowFace() {
    ImageSfondoAmbra->setVisible(FWoodBox);
    ImageSfondoBianco->setVisible(!FWoodBox);
    TFaceImage* face = ImageSfondoBianco->isHidden() ? ImageSfondoAmbra : ImageSfondoBianco;

    ImageRTX1_On->hide();
    ImageRTX1_Off->hide();
    face->CopyRect(kLamp1.x(), kLamp1.y(), *(FRxNumber == 1 ? ImageRTX1_On : ImageRTX1_Off));
    ImageRTX2_On->hide();
    ImageRTX2_Off->hide();
    face->CopyRect(kLamp2.x(), kLamp2.y(), *(FRxNumber == 1 ? ImageRTX2_Off : ImageRTX2_On));
    // The paint area over the dial paints the face itself.
    PaintBoxSmeter->update();
}

void TFormSmeter::RepaintMeter() {
    const NeedleShape needle = NeedleShapeAt(FNeedleAngle);
    const PeakMarkShape mark = PeakMarkShapeAt(PeakMarkAngle());
    if (needle == FDrawnNeedle && mark == FDrawnMark)
        return;
    QRect needleArea;
    if (needle != FDrawnNeedle)
        needleArea = NeedleBounds(FDrawnNeedle).united(NeedleBounds(needle));
    // The peak mark's old and new places: one at the needle's tip widens the
    // needle's area (one rectangle paints and clips fastest), one apart from
    // it is renewed on its own.
    QRegion renewed;
    if (mark != FDrawnMark)
        for (const QRect& place : {PeakMarkBounds(FDrawnMark), PeakMarkBounds(mark)}) {
            if (needleArea.intersects(place))
                needleArea = needleArea.united(place);
            else
                renewed += place;
        }
    renewed += needleArea;
    // The needle is drawn where it is now; the old one goes with the renewed
    // area, where the face is painted first.
    PaintBoxSmeter->repaint(renewed.intersected(kPaintArea));
}

void TFormSmeter::PaintBoxSmeterPaint(QPainter& painter, const QRegion& region) {
    // The face beneath first: the paint area lies over the dial of the face
    // that is shown and over nothing else (the lamps are part of the face, the
    // buttons sit below it).
    const TFaceImage* face = ImageSfondoBianco->isHidden() ? ImageSfondoAmbra : ImageSfondoBianco;
    for (const QRect& r : region)
        face->DrawArea(painter, r);

    // The peak mark, beyond the needle's reach.
    const QColor needleColour(FNeedleRed, FNeedleGreen, FNeedleBlue);
    const PeakMarkShape mark = PeakMarkShapeAt(PeakMarkAngle());
    PaintPeakMark(painter, mark, needleColour);
    FDrawnMark = mark;

    // Round caps as a wide pen has them; no anti-aliasing, so the needle
    // covers whole pixels. The paint area clips the needle's foot at y = 162,
    // over the hub, at the highest levels.
    const NeedleShape needle = NeedleShapeAt(FNeedleAngle);
    painter.setPen(QPen(needleColour, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(needle.outline);
    painter.setPen(QPen(QColor(32, 32, 32), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(needle.core);
    FDrawnNeedle = needle;
}

// --- Hooks of the meter's steps ---

int TFormSmeter::WindowTop() const {
    return FPlaceUnknown ? FGivenPlace.y() : y();
}

int TFormSmeter::WindowLeft() const {
    return FPlaceUnknown ? FGivenPlace.x() : x();
}

void TFormSmeter::PlaceWindow(int left, int top) {
    std::vector<ScreenRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        areas.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const ScreenPoint place = KeepInsideScreens({left, top}, width(), height(), areas);
    FGivenPlace = QPoint(place.left, place.top);
    move(place.left, place.top);
}

void TFormSmeter::FillSetupPortList() {
    if (FormSetup)
        FormSetup->FillPortList(FPort ? FPort->Ports : std::vector<std::string>(), FComPort);
}

void TFormSmeter::ShowPollingControls(bool polling) {
    AntButtonSynch->setVisible(!polling);
    AntButtonSynchOn->setVisible(polling);
    AntButtonSetup->SetEnabled(!polling);
}

void TFormSmeter::ShowAvgControls(bool avgOn) {
    AntButtonAVG->setVisible(!avgOn);
    AntButtonAVGOn->setVisible(avgOn);
}

void TFormSmeter::SetPollInterval(int milliseconds) {
    Timer_CAT->setInterval(milliseconds);
}

void TFormSmeter::SetPollTimer(bool on) {
    if (on)
        Timer_CAT->start();
    else
        Timer_CAT->stop();
    FollowArrivals();
}

void TFormSmeter::FollowArrivals() {
    Arrivals->Follow(ArrivalDescriptor());
}

void TFormSmeter::SetAutoStartTimer(bool on) {
    if (on)
        TimerAutoStart->start();
    else
        TimerAutoStart->stop();
}

void TFormSmeter::QuitEventLoop() {
    // Queued: an exit asked for before the loop runs would make every later
    // modal loop (an error box of the same start) return at once. Ticks stop
    // with the end request itself, so nothing runs in between.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// --- The window's own buttons and events ---

void TFormSmeter::SetStayOnTop(bool on) {
    // Changing the flags of the native window keeps it mapped and in place;
    // setWindowFlags would create it anew.
    if (QWindow* native = windowHandle())
        native->setFlags(native->flags().setFlag(Qt::WindowStaysOnTopHint, on));
}

int TFormSmeter::ExecDialog(QDialog& dialog) {
    SetStayOnTop(false);
    const int result = dialog.exec();
    SetStayOnTop(true);
    return result;
}

void TFormSmeter::AntButtonSetupClick() {
    if (FormSetup)
        ExecDialog(*FormSetup);
}

void TFormSmeter::AntButtonBackGroundClick() {
    showMinimized();
}

void TFormSmeter::AntButtonCloseClick() {
    Close();
}

void TFormSmeter::closeEvent(QCloseEvent* event) {
    // A close from the desktop (the task bar's menu, a key of the window
    // manager) takes the same way as the close button.
    if (!Terminated())
        Close();
    event->accept();
}

bool TFormSmeter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Client coordinates from the pointer's place on the screen and the
    // window's current place: a move that the display has not yet carried out
    // does not make the window jump back.
    const QPoint client = mouse->globalPosition().toPoint() - pos();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Under Wayland only the compositor can move the window; the drag of
        // its own stays for where it refuses.
        if (FPlaceUnknown && mouse->button() == Qt::LeftButton && windowHandle() &&
            windowHandle()->startSystemMove())
            break;
        [[fallthrough]];
    case QEvent::MouseButtonDblClick:
        ImageSfondoBiancoMouseDown(mouse->button() == Qt::LeftButton,
                                   event->type() == QEvent::MouseButtonDblClick, client.x(),
                                   client.y());
        break;
    case QEvent::MouseMove:
        ImageSfondoBiancoMouseMove(mouse->buttons().testFlag(Qt::LeftButton), client.x(),
                                   client.y());
        break;
    default:
        ImageSfondoBiancoMouseUp();
        break;
    }
    return true;
}

// A right click anywhere on the window opens the face's menu; its children
// leave the event to it.
void TFormSmeter::contextMenuEvent(QContextMenuEvent* event) {
    FaceMenu->Popup(event->globalPos());
    event->accept();
}
