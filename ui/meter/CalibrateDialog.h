// TCalibrateDialog: sets the calibration so that the reading now shows the
// level the user gives (S9 offered first). What it says and whether it can
// apply come from the meter's calibration rules; it only shows them.
#pragma once

#include "core/Calibration.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TSmeterCore;

class TCalibrateDialog : public QDialog {
    Q_OBJECT

public:
    TCalibrateDialog(TSmeterCore& meter, QWidget* meterWindow);

    // The reading now, the outcome and OK after the meter's state and the
    // level typed; runs while the dialog shows, as readings come and go.
    void Refresh();
    // Applies and saves the calibration for the reading at this moment;
    // false, with nothing applied, when there is none to apply.
    bool ButtonOkClick();

    QLabel* LabelReading = nullptr;
    QLabel* LabelLevel = nullptr;
    QLineEdit* EditLevel = nullptr;
    QLabel* LabelOutcome = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // How often the shown reading follows the meter's.
    static constexpr int kRefreshMs = 200;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The calibration rules' answer for the meter's state and the level typed.
    CalibrationPlan Plan() const;

    TSmeterCore& FMeter;
    QTimer* FRefreshTimer = nullptr;
};
