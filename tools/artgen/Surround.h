#pragma once

#include <QImage>

namespace art {

// The two boxes the dial can sit in.
enum class BoxStyle { Wood, Black };

// The bare material of the box, width x height picture units at scale pixels
// per unit: a varnished board with a real grain for Wood, satin black for
// Black. Always the same pixels for the same arguments: the noise has a fixed
// seed.
QImage BoxMaterial(BoxStyle style, int width, int height, int scale = 1);

} // namespace art
