#pragma once

#include <QImage>

namespace art {

// The whole meter window as it looks while polling, drawn at full size: the
// given face with its lamps, buttons and a needle at the given level.
QImage DrawMeterWindow(const QImage& face, int level);

// 177 x 98: the meter window, small, for the Info page of the Setup dialog.
QImage DrawInfoPicture(const QImage& meterWindow);

// 412 x 40: the product's lettering across the bottom of the Setup dialog.
QImage DrawBanner();

} // namespace art
