#include "ui/meter/CalibrationMenu.h"

#include "ui/meter/CalibrateDialog.h"
#include "ui/meter/FaceMenu.h"
#include "ui/meter/UnitSmeter.h"

void AddCalibrateEntry(TFormSmeter& meter) {
    meter.FaceMenu->AddAction(QObject::tr("&Calibrate..."), [&meter] {
        // Made for each use: it opens with S9 offered again.
        TCalibrateDialog dialog(meter, &meter);
        meter.ExecDialog(dialog);
    });
}
