#include "ui/setup/UnitSetup.h"

#include "meter/PortList.h"
#include "meter/SmeterCore.h"

#include <QComboBox>

TFormSetup::TFormSetup(TSmeterCore& meter, QWidget* meterWindow)
    : QDialog(meterWindow, Qt::Dialog | Qt::WindowStaysOnTopHint), FMeter(meter),
      FMeterWindow(meterWindow) {
    setWindowTitle(QStringLiteral("Setup"));
    setFixedSize(412, 273);
    ComboBoxPerseus = new QComboBox(this);
    ComboBoxPerseus->setGeometry(8, 36, 113, 21);
}

TFormSetup::~TFormSetup() = default;

void TFormSetup::FillPortList(const std::vector<std::string>& ports, const std::string& comPort) {
    const PortListing listing = PortListFor(ports, comPort);
    ComboBoxPerseus->clear();
    for (const std::string& item : listing.items)
        ComboBoxPerseus->addItem(QString::fromStdString(item));
    ComboBoxPerseus->setCurrentIndex(listing.selected);
}
