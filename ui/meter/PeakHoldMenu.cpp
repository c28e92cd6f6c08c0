#include "ui/meter/PeakHoldMenu.h"

#include "ui/meter/FaceMenu.h"
#include "ui/meter/UnitSmeter.h"

#include <QAction>
#include <QMenu>

void AddPeakHoldToggle(TFormSmeter& meter) {
    QAction* entry = meter.FaceMenu->AddToggle(QObject::tr("&Peak hold"), meter.FPeakHold.On(),
                                               [&meter](bool on) {
                                                   if (on == meter.FPeakHold.On())
                                                       return;
                                                   meter.SetPeakHold(on);
                                                   // A menu has no OK to wait for: the choice is
                                                   // kept from now on, also should the program not
                                                   // reach its close.
                                                   meter.SaveConfig();
                                               });
    // The settings file is read after the menu is made: the check mark
    // follows the choice each time the menu opens.
    QObject::connect(meter.FaceMenu->Menu(), &QMenu::aboutToShow, entry,
                     [entry, &meter] { entry->setChecked(meter.FPeakHold.On()); });
}
