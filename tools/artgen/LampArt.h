#pragma once

#include <QImage>

namespace art {

// A 15 x 5 receiver lamp (times scale in pixels): lit green or unlit grey.
QImage DrawLamp(bool lit, int scale = 1);

} // namespace art
