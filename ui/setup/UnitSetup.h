// TFormSetup: the modal dialog that edits the meter's settings and checks a
// port. It keeps no settings of its own: every showing loads its controls from
// the meter, and OK writes them back.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class TSmeterCore;

class TFormSetup : public QDialog {
    Q_OBJECT

public:
    // meterWindow gives the place the dialog opens at.
    TFormSetup(TSmeterCore& meter, QWidget* meterWindow);
    ~TFormSetup() override;

    // The port list: the machine's ports, the configured port appended when
    // missing, the configured port selected.
    void FillPortList(const std::vector<std::string>& ports, const std::string& comPort);

    QComboBox* ComboBoxPerseus = nullptr;

private:
    TSmeterCore& FMeter;
    QWidget* FMeterWindow;
};
