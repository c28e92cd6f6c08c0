/*
 * Runs the Calibrate dialog. It asks the calibration rules for a plan built from the meter's last
 * reading, its current dB offset, the level typed and the port's source, then shows the plan's
 * reading text, its outcome and whether OK is enabled. Refresh repeats this on each edit and every
 * kRefreshMs while the dialog shows. OK plans once more and applies and saves only when that fresh
 * plan is ready.
 */
#include "ui/meter/CalibrateDialog.h"

#include "core/Calibration.h"
#include "core/OptionalSettings.h"
#include "core/SmeterCore.h"
#include "ui/setup/SetupRules.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TCalibrateDialog::TCalibrateDialog(TSmeterCore& meter, QWidget* meterWindow)
    : QDialog(meterWindow, MeterDialogFlags()), FMeter(meter) {
    setWindowTitle(QStringLiteral("Calibrate"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);

    LabelReading = new QLabel(this);
    LabelReading->setWordWrap(true);
    LabelLevel = new QLabel(QStringLiteral("&Level it should read, dBm (S9 is -73):"), this);
    // The field starts with the S9 level, in the calibration's own text form.
    EditLevel = new QLineEdit(QString::fromStdString(CalibrationText(kS9Dbm)), this);
    EditLevel->setFixedWidth(60);
    // A signed level with one decimal at most: the only text typed or pasted.
    EditLevel->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"([+-]?\d{0,4}(\.\d?)?)")), EditLevel));
    LabelLevel->setBuddy(EditLevel);
    LabelOutcome = new QLabel(this);
    LabelOutcome->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    ButtonOk = buttons->addButton(QDialogButtonBox::Ok);
    ButtonCancel = buttons->addButton(QDialogButtonBox::Cancel);
    ButtonOk->setDefault(true);

    auto* level = new QHBoxLayout;
    level->addWidget(LabelLevel);
    level->addWidget(EditLevel);
    level->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addWidget(LabelReading);
    page->addLayout(level);
    page->addWidget(LabelOutcome);
    page->addStretch();
    page->addWidget(buttons);
    // Room for two lines of each text; the size stays whatever they say.
    setFixedSize(340, 170);

    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setInterval(kRefreshMs);
    connect(FRefreshTimer, &QTimer::timeout, this, &TCalibrateDialog::Refresh);
    // textEdited fires only on the user's typing, not on changes the program makes.
    connect(EditLevel, &QLineEdit::textEdited, this, &TCalibrateDialog::Refresh);
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ButtonOkClick())
            accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    EditLevel->setFocus();
    EditLevel->selectAll();
    // Filled once here, so the labels hold text before the first show.
    Refresh();
}

CalibrationPlan TCalibrateDialog::Plan() const {
    return PlanCalibration(FMeter.FCalibration.LastReading(), FMeter.FCalibration.Db(),
                           EditLevel->text().toStdString(),
                           SourceOfPort(FMeter.FSynchOn, FMeter.FComPort));
}

void TCalibrateDialog::Refresh() {
    const CalibrationPlan plan = Plan();
    LabelReading->setText(QString::fromStdString(plan.reading));
    LabelOutcome->setText(QString::fromStdString(plan.outcome));
    ButtonOk->setEnabled(plan.ready);
}

bool TCalibrateDialog::ButtonOkClick() {
    // The reading at the click counts, not the one last shown.
    const CalibrationPlan plan = Plan();
    // Not ready at the moment of the click: the labels are brought up to date and the dialog stays
    // open.
    if (!plan.ready) {
        Refresh();
        return false;
    }
    FMeter.FCalibration.SetDb(plan.newDb);
    // Saved at once, so the new calibration outlasts the session.
    FMeter.SaveConfig();
    return true;
}

void TCalibrateDialog::showEvent(QShowEvent* event) {
    // Where Setup opens: level with the meter's top, centred on it, wholly on
    // its screen.
    if (QWidget* meter = parentWidget(); meter && !event->spontaneous()) {
        const QScreen* screen = meter->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        move(SetupDialogPlace(meter->frameGeometry(), frameSize(), area));
    }
    // Refreshed before the timer starts, so the first view is already current.
    Refresh();
    FRefreshTimer->start();
    QDialog::showEvent(event);
}

void TCalibrateDialog::hideEvent(QHideEvent* event) {
    FRefreshTimer->stop();
    QDialog::hideEvent(event);
}
