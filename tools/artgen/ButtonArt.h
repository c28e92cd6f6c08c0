#pragma once

#include <QImage>

namespace art {

enum class ButtonSymbol { Close, Minimise, Setup, Synch, Avg };
enum class ButtonBody { Black, Green }; // green marks a function that is on
enum class ButtonState { Up, Down, Disabled };

// A 25 x 23 button picture (times scale in pixels), opaque over its whole
// rectangle (no pure white).
QImage DrawButton(ButtonSymbol symbol, ButtonBody body, ButtonState state, int scale = 1);

} // namespace art
