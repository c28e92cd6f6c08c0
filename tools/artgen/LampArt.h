#pragma once

#include <QImage>

namespace art {

// A 15 x 5 receiver lamp: lit green or unlit grey.
QImage DrawLamp(bool lit);

} // namespace art
