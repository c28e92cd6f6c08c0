// TFormSetup: the modal dialog that edits the meter's settings and checks a
// port. It keeps no settings of its own: every showing loads its controls from
// the meter, and OK writes them back.
#pragma once

#include "core/PortCheck.h"

#include <QDialog>
#include <QMargins>

#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class TRadioGroup;
class TSmeterCore;

class TFormSetup : public QDialog, private CheckStatusBox {
    Q_OBJECT

public:
    // meterWindow gives the place the dialog opens at and the screen it
    // keeps to. The meter's about texts must be set by now: they fill the
    // Info page.
    TFormSetup(TSmeterCore& meter, QWidget* meterWindow);
    ~TFormSetup() override;

    // The port list: the machine's ports, the configured port appended when
    // missing, then the USB serial adapters not yet there; the configured
    // port selected. The box also takes a typed name (a device path,
    // HOST:PORT, rigctld:..., gqrx:...), which OK and Check use as it stands.
    void FillPortList(const std::vector<std::string>& ports, const std::string& comPort);
    // Where the USB serial adapters are looked for; tests point it elsewhere.
    std::string FUsbDevRoot = "/dev";

    // Closing ends a running port check first: the dialog never waits for it.
    void done(int result) override;

    // Handlers.
    void FormCreate();
    void FormShow();
    void PageControlSetupChange(int index);
    void LabelVersioneDblClick();
    void LabeledEditCATIntervalExit();
    void LabeledEditCalibrationExit();
    void ComboBoxPerseusChange();
    // Applies and saves the settings; false, with nothing applied, when the
    // interval or the calibration had to be brought into range first (the
    // field then shows the value the next OK applies), or the calibration is
    // no number (the field shows it, to be put right).
    bool ButtonOkClick();
    void ButtonTestPerseusClick();
    // True while the Check button's check runs.
    bool CheckRunning() const { return FCheck.Running(); }

    // The colour of the status box when it shows no verdict.
    QColor ButtonFace() const;

    // Components, by parent.
    QTabWidget* PageControlSetup = nullptr;
    QLabel* ImageSponsor = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    QWidget* TabInfo = nullptr;
    QFrame* PanelInfo = nullptr;
    QLabel* ImageInfo = nullptr;
    QLabel* LabelAcronimo = nullptr;
    QLabel* LabelVersione = nullptr;
    QLabel* LabelInizio = nullptr;
    QLabel* LabelAggiornamento = nullptr;
    QLabel* LabelProgramma = nullptr;
    QLabel* LabelGrafica = nullptr;
    QLabel* LabelNome = nullptr;
    QLabel* LabelDisclaimer = nullptr;

    QWidget* TabCAT = nullptr;
    QGroupBox* GroupBoxPerseus = nullptr;
    QLabel* LabelCommPerseus = nullptr;
    QComboBox* ComboBoxPerseus = nullptr;
    QPushButton* ButtonTestPerseus = nullptr;
    QLabel* StaticTextTestPersus = nullptr;
    TRadioGroup* RadioGroupRTX = nullptr;
    QGroupBox* GroupBoxCalibration = nullptr;
    QLineEdit* LabeledEditCalibration = nullptr;
    QLabel* LabelCalibration = nullptr;

    QWidget* TabSystem = nullptr;
    TRadioGroup* RadioGroupBackGr = nullptr;
    QGroupBox* GroupBoxTimer = nullptr;
    QLabel* LabelCATInterval = nullptr;
    QLineEdit* LabeledEditCATInterval = nullptr;
    TRadioGroup* RadioGroupAutoSynch = nullptr;
    QGroupBox* GroupBoxAvgType = nullptr;
    QSlider* TrackBarAvgType = nullptr;
    QLabel* LabelSlow = nullptr;
    QLabel* LabelFast = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Page builders (SetupPages.cpp).
    void CreateComponents();
    void CreateInfoPage();
    void CreateCatPage();
    void CreateSystemPage();
    void SetTabOrder();

    // The port box: adapters present that it lacks appended, the drop-down
    // list widened to its longest item; a port selected by name; the name
    // chosen or typed.
    void AddUsbAdapters();
    void SelectPort(const std::string& name);
    std::string ChosenPort() const;
    // The box is narrow: a name set or chosen shows from its start (the
    // "rigctld:" of a long one), not from its end where the cursor goes.
    void ShowPortNameStart();

    // The interval field's text was brought into range by the dialog since
    // the user last typed there; OK shows it before applying it.
    bool FIntervalChanged = false;
    void ShowIntervalChange();
    // Likewise for the calibration field.
    bool FCalibrationChanged = false;
    void ShowCalibrationToFix();
    // A field's text selected on its page, with the rule in a tooltip.
    void ShowFieldToFix(QWidget* page, QLineEdit* field, const QString& rule);

    void ShowCheckStatus(CheckColour colour, const std::string& text) override;
    void ShowCheckAbout(const std::string& text) override;
    void ClearCheckStatus();
    void CheckPassTimer();

    // Placing by the meter window (UnitSetup.cpp): the window manager's frame
    // is known only after it has framed the shown dialog, so a showing
    // placed with no frame or another one is placed again once.
    void PlaceAtMeter(const QMargins& frame);
    void CheckFrame();

    TSmeterCore& FMeter;
    QWidget* FMeterWindow;
    TPortCheck FCheck;
    QTimer* FCheckTimer = nullptr;
    QTimer* FFrameTimer = nullptr;
    int FFrameChecksLeft = 0;
    // The window manager's frame as last seen (none without one), and the
    // one that the last placing reckoned with.
    QMargins FFrame;
    QMargins FPlacedFrame;
};
