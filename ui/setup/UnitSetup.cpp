#include "ui/setup/UnitSetup.h"

#include "base/NumberText.h"
#include "core/Calibration.h"
#include "core/OptionalSettings.h"
#include "core/SmeterCore.h"
#include "link/PortList.h"
#include "ui/setup/RadioGroup.h"
#include "ui/setup/SetupRules.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace {

// After a showing the dialog looks for the window manager's frame this often,
// for ten seconds at most: with no window manager no frame ever comes, and a
// busy desktop may take seconds to frame a new window.
constexpr int kFrameCheckMs = 20;
constexpr int kFrameChecks = 500;

} // namespace

TFormSetup::TFormSetup(TSmeterCore& meter, QWidget* meterWindow)
    : QDialog(meterWindow, MeterDialogFlags()), FMeter(meter), FMeterWindow(meterWindow),
      FCheck(meter, *this) {
    setWindowTitle(QStringLiteral("Setup"));
    setFixedSize(412, 273);
    CreateComponents();

    FCheckTimer = new QTimer(this);
    FCheckTimer->setSingleShot(true);
    FCheckTimer->setInterval(kCheckPassMs);
    FFrameTimer = new QTimer(this);
    FFrameTimer->setSingleShot(true);
    FFrameTimer->setInterval(kFrameCheckMs);

    FormCreate();

    connect(PageControlSetup, &QTabWidget::currentChanged, this,
            &TFormSetup::PageControlSetupChange);
    // A choice by the user; the dialog's own selecting is no change.
    connect(ComboBoxPerseus, &QComboBox::activated, this, &TFormSetup::ComboBoxPerseusChange);
    connect(ComboBoxPerseus->lineEdit(), &QLineEdit::textEdited, this,
            &TFormSetup::ComboBoxPerseusChange);
    // The box is narrow; a long name is read in full from the tooltip.
    connect(ComboBoxPerseus, &QComboBox::currentTextChanged, ComboBoxPerseus, &QWidget::setToolTip);
    connect(ComboBoxPerseus, &QComboBox::activated, this, &TFormSetup::ShowPortNameStart);
    connect(ComboBoxPerseus, &QComboBox::currentIndexChanged, this, &TFormSetup::ShowPortNameStart);
    connect(LabeledEditCATInterval, &QLineEdit::textEdited, this,
            [this] { FIntervalChanged = false; });
    connect(LabeledEditCalibration, &QLineEdit::textEdited, this,
            [this] { FCalibrationChanged = false; });
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ButtonOkClick())
            accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonTestPerseus, &QPushButton::clicked, this, &TFormSetup::ButtonTestPerseusClick);
    connect(FCheckTimer, &QTimer::timeout, this, &TFormSetup::CheckPassTimer);
    connect(FFrameTimer, &QTimer::timeout, this, &TFormSetup::CheckFrame);
}

TFormSetup::~TFormSetup() {
    FCheckTimer->stop();
    FCheck.Abort();
}

void TFormSetup::FillPortList(const std::vector<std::string>& ports, const std::string& comPort) {
    const PortListing listing = PortListFor(ports, comPort);
    ComboBoxPerseus->clear();
    for (const std::string& item : listing.items)
        ComboBoxPerseus->addItem(QString::fromStdString(item));
    AddUsbAdapters();
    ComboBoxPerseus->setCurrentIndex(listing.selected);
    ShowPortNameStart();
}

void TFormSetup::AddUsbAdapters() {
    std::vector<std::string> items;
    for (int i = 0; i < ComboBoxPerseus->count(); ++i)
        items.push_back(ComboBoxPerseus->itemText(i).toStdString());
    for (const std::string& port : MissingPorts(items, UsbSerialPorts(FUsbDevRoot)))
        ComboBoxPerseus->addItem(QString::fromStdString(port));

    // The drop-down list as wide as its longest name, however narrow the box.
    int widest = 0;
    const QFontMetrics metrics(ComboBoxPerseus->view()->font());
    for (int i = 0; i < ComboBoxPerseus->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(ComboBoxPerseus->itemText(i)));
    const int room = 2 * ComboBoxPerseus->view()->frameWidth() + 24 +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ComboBoxPerseus->view()->setMinimumWidth(std::max(ComboBoxPerseus->width(), widest + room));
}

void TFormSetup::SelectPort(const std::string& name) {
    // The first item equal to the name, ignoring letter case; a typed name
    // that is no item stands as typed.
    const QString text = QString::fromStdString(name);
    const int index = ComboBoxPerseus->findText(text, Qt::MatchFixedString);
    ComboBoxPerseus->setCurrentIndex(index);
    if (index < 0)
        ComboBoxPerseus->setEditText(text);
    ShowPortNameStart();
}

void TFormSetup::ShowPortNameStart() {
    ComboBoxPerseus->lineEdit()->home(false);
}

std::string TFormSetup::ChosenPort() const {
    return ComboBoxPerseus->currentText().trimmed().toStdString();
}

QColor TFormSetup::ButtonFace() const {
    return palette().color(QPalette::Button);
}

// --- Showing ---

void TFormSetup::FormCreate() {
    PageControlSetup->setCurrentIndex(0);
    LabelVersione->setText(ShortVersion(FMeter.FVersionText));
    LabelNome->setText(QString::fromStdString(FMeter.FNameText));
    LabelInizio->setText(QString::fromStdString(FMeter.FFirstVersionText));
    LabelAggiornamento->setText(QString::fromStdString(FMeter.FLastVersionText));
    LabelProgramma->setText(QString::fromStdString(FMeter.FCodeCredit));
    LabelGrafica->setText(QString::fromStdString(FMeter.FGraphicsCredit));
    LabelAcronimo->setText(QString::fromStdString(FMeter.FAcronymText));
    LabelDisclaimer->setText(QString::fromStdString(FMeter.FDisclaimerText));
}

void TFormSetup::showEvent(QShowEvent* event) {
    // The dialog's own showing, not the desktop giving it back.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormSetup::FormShow() {
    if (FMeterWindow) {
        PlaceAtMeter(FFrame);
        FFrameChecksLeft = kFrameChecks;
        FFrameTimer->start();
    }
    setWindowTitle(QStringLiteral("Setup"));
    LabelVersione->setText(ShortVersion(FMeter.FVersionText));
    RadioGroupBackGr->SetItemIndex(FMeter.FWoodBox ? 0 : 1);
    LabeledEditCATInterval->setText(QString::number(FMeter.FCatInterval));
    FIntervalChanged = false;
    RadioGroupRTX->SetItemIndex(FMeter.FRxNumber - 1);
    LabeledEditCalibration->setText(
        FMeter.FCalibration.Db() == 0
            ? QString()
            : QString::fromStdString(CalibrationText(FMeter.FCalibration.Db())));
    FCalibrationChanged = false;
    RadioGroupAutoSynch->SetItemIndex(FMeter.FAutoSynch);
    TrackBarAvgType->setValue(FMeter.FAvgType);
    // Adapters plugged in since the last showing join the list.
    AddUsbAdapters();
    SelectPort(FMeter.FComPort);
    ClearCheckStatus();
}

void TFormSetup::PlaceAtMeter(const QMargins& frame) {
    QScreen* screen = FMeterWindow->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint outer =
        SetupDialogPlace(FMeterWindow->frameGeometry(), size().grownBy(frame), area);
    FPlacedFrame = frame;
    setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), size()));
    // With no frame known yet the window manager is asked to put the frame's
    // corner there rather than the client area's.
    QWindow* native = windowHandle();
    if (frame.isNull() && native)
        native->setFramePosition(outer);
}

void TFormSetup::CheckFrame() {
    const QWindow* native = windowHandle();
    const QMargins frame = native ? native->frameMargins() : QMargins();
    // While the window manager is still framing the dialog, Qt can report
    // margins of a frame not yet there: negative right and bottom, the
    // dialog's own size (seen on a busy machine). Those are no frame yet.
    const bool framed = !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 &&
                        frame.right() >= 0 && frame.bottom() >= 0;
    if (!framed) {
        if (--FFrameChecksLeft > 0)
            FFrameTimer->start();
        return;
    }
    // Kept for the next showings, which are placed right at once. The frame
    // is first seen as the window manager frames the dialog, before anyone
    // can have moved it; placed with another frame size, the dialog is placed
    // again then, once, and never after: what the user or the window manager
    // does with it later stands.
    FFrame = frame;
    if (frame != FPlacedFrame)
        PlaceAtMeter(frame);
}

void TFormSetup::hideEvent(QHideEvent* event) {
    FFrameTimer->stop();
    // Only a check's end closes the dialog while one runs; should it vanish
    // otherwise, the check ends with it and leaves no port open.
    if (!event->spontaneous() && FCheck.Running()) {
        FCheckTimer->stop();
        FCheck.Abort();
    }
    QDialog::hideEvent(event);
}

// OK, Cancel and Esc close the dialog at once, a running check too: it ends
// without a verdict and leaves no port open.
void TFormSetup::done(int result) {
    FCheckTimer->stop();
    FCheck.Abort();
    QDialog::done(result);
}

// --- Pages, labels, fields ---

void TFormSetup::PageControlSetupChange(int index) {
    if (index == 1)
        ComboBoxPerseus->setFocus();
    else if (index == 2)
        RadioGroupBackGr->FocusItem();
    LabelVersione->setText(ShortVersion(FMeter.FVersionText));
    ClearCheckStatus();
}

void TFormSetup::LabelVersioneDblClick() {
    LabelVersione->setText(QString::fromStdString(FMeter.FVersionText));
}

void TFormSetup::LabeledEditCATIntervalExit() {
    const QString text = LabeledEditCATInterval->text();
    const QString inRange = IntervalInRange(text, FMeter.FMinInterval, FMeter.FMaxInterval);
    if (inRange != text) {
        LabeledEditCATInterval->setText(inRange);
        FIntervalChanged = true;
    }
}

void TFormSetup::LabeledEditCalibrationExit() {
    const CalibrationEntry entry =
        ReadCalibrationEntry(LabeledEditCalibration->text().toStdString());
    if (entry.kind == CalibrationEntry::BroughtIntoRange) {
        LabeledEditCalibration->setText(QString::fromStdString(entry.shown));
        FCalibrationChanged = true;
    }
}

void TFormSetup::ShowFieldToFix(QWidget* page, QLineEdit* field, const QString& rule) {
    PageControlSetup->setCurrentWidget(page);
    field->setFocus();
    field->selectAll();
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), rule, field);
}

void TFormSetup::ShowIntervalChange() {
    ShowFieldToFix(TabSystem, LabeledEditCATInterval,
                   QStringLiteral("The interval is %1 to %2 ms.")
                       .arg(FMeter.FMinInterval)
                       .arg(FMeter.FMaxInterval));
}

void TFormSetup::ShowCalibrationToFix() {
    ShowFieldToFix(TabCAT, LabeledEditCalibration,
                   QStringLiteral("The calibration is %1 to %2, one decimal at most; "
                                  "empty for none.")
                       .arg(QString::fromStdString(SignedDb(-kCalibrationLimitDb)),
                            QString::fromStdString(SignedDb(kCalibrationLimitDb))));
}

void TFormSetup::ComboBoxPerseusChange() {
    ClearCheckStatus();
}

bool TFormSetup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabeledEditCATInterval) {
        if (event->type() == QEvent::KeyPress) {
            if (!IntervalKeyTaken(*static_cast<QKeyEvent*>(event)))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            LabeledEditCATIntervalExit();
        }
    } else if (watched == LabeledEditCalibration) {
        if (event->type() == QEvent::FocusOut)
            LabeledEditCalibrationExit();
    } else if (watched == LabelVersione && event->type() == QEvent::MouseButtonDblClick) {
        LabelVersioneDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- OK ---

bool TFormSetup::ButtonOkClick() {
    // Enter works OK while the interval field still has the focus, before
    // the field is left: the typed value is brought into range here as well,
    // so that no path applies an interval outside the bounds. A value changed
    // so (also by the click on OK, which leaves the field first) is shown
    // before it is applied. The calibration likewise; one that is no number
    // is shown until it is put right (or the dialog cancelled).
    LabeledEditCATIntervalExit();
    LabeledEditCalibrationExit();
    if (FIntervalChanged) {
        FIntervalChanged = false;
        ShowIntervalChange();
        return false;
    }
    const CalibrationEntry calibration =
        ReadCalibrationEntry(LabeledEditCalibration->text().toStdString());
    if (FCalibrationChanged || calibration.kind == CalibrationEntry::NotANumber) {
        FCalibrationChanged = false;
        ShowCalibrationToFix();
        return false;
    }

    FMeter.FWoodBox = RadioGroupBackGr->ItemIndex() == 0;
    FMeter.FCatInterval = IntervalOf(LabeledEditCATInterval->text());
    FMeter.FRxNumber = RadioGroupRTX->ItemIndex() + 1;
    FMeter.FAutoSynch = RadioGroupAutoSynch->ItemIndex();
    FMeter.FAvgType = TrackBarAvgType->value();
    FMeter.FComPort = ChosenPort();
    FMeter.FCalibration.SetDb(calibration.db);
    FMeter.UpdateFace();
    FMeter.SaveConfig();
    return true;
}

// --- Port check ---

void TFormSetup::ButtonTestPerseusClick() {
    // One check at a time: a click while one runs is ignored.
    if (FCheck.Running())
        return;
    const std::string port = ChosenPort();
    if (FCheck.Begin(port))
        FCheckTimer->start();
}

void TFormSetup::CheckPassTimer() {
    if (FCheck.Pass())
        FCheckTimer->start();
}

void TFormSetup::ShowCheckStatus(CheckColour colour, const std::string& text) {
    QColor shown = ButtonFace();
    switch (colour) {
    case CheckColour::Red:
        shown = QColor(255, 0, 0);
        break;
    case CheckColour::Yellow:
        shown = QColor(255, 255, 0);
        break;
    case CheckColour::Lime:
        shown = QColor(0, 255, 0);
        break;
    case CheckColour::ButtonFace:
        break;
    }
    QPalette palette = StaticTextTestPersus->palette();
    palette.setColor(QPalette::Window, shown);
    StaticTextTestPersus->setPalette(palette);
    // A verdict wider than the box (a network link's error answer, told as a
    // sentence) shows its start, and all of it in the tooltip.
    const QString full = QString::fromStdString(text);
    const QString start = StaticTextTestPersus->fontMetrics().elidedText(
        full, Qt::ElideRight, StaticTextTestPersus->contentsRect().width());
    StaticTextTestPersus->setText(start);
    StaticTextTestPersus->setToolTip(start == full ? QString() : full);
}

// The verdict is short ("n - Ok"): its tooltip is free for the device.
void TFormSetup::ShowCheckAbout(const std::string& text) {
    StaticTextTestPersus->setToolTip(QString::fromStdString(text));
}

void TFormSetup::ClearCheckStatus() {
    ShowCheckStatus(CheckColour::ButtonFace, std::string());
}
