#pragma once

#include <QByteArray>
#include <QImage>

namespace art {

// The application icon: a little meter with its needle in the red. One drawing
// gives both the scalable file and the bitmaps, so they match.
QByteArray AppIconSvg();
QImage AppIconBitmap(int size); // size x size, with alpha

} // namespace art
