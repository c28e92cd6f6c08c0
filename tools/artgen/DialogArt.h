#pragma once

#include <QImage>

namespace art {

// The whole meter window as it looks while polling, drawn at full size: the
// given face (drawn at scale) with its lamps, buttons and a needle at the
// given level.
QImage DrawMeterWindow(const QImage& face, int level, int scale = 1);

// 177 x 98 (times scale in pixels): the meter window, small, for the Info page
// of the Setup dialog, from a meter window drawn at the same scale.
QImage DrawInfoPicture(const QImage& meterWindow, int scale = 1);

// 412 x 40 (times scale in pixels): the product's lettering across the bottom
// of the Setup dialog.
QImage DrawBanner(int scale = 1);

} // namespace art
