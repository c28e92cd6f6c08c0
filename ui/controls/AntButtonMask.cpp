/*
 * Turns a picture and a key colour into per-pixel transparency, both for hit testing (TAntMask)
 * and for drawing (a keyed ARGB copy). Both paths go through AsRgb32 and compare only the low 24
 * RGB bits with the key, so alpha never decides.
 */
#include "ui/controls/AntButtonMask.h"

#include <algorithm>

namespace {

// Drops alpha, so pictures with and without alpha compare alike.
constexpr QRgb RgbMask = 0x00FFFFFF;

// The picture as 32-bit pixels whose low 24 bits are its RGB; null on failure.
QImage AsRgb32(const QImage& picture) {
    // Both 32-bit formats already read as QRgb. Any other format is converted, keeping alpha when
    // it has some.
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
}

} // namespace

// Multiplies in size_t so a large picture cannot overflow int; every pixel starts opaque.
TAntMask::TAntMask(int width, int height)
    : FWidth(width), FHeight(height),
      FTransparent(static_cast<size_t>(width) * static_cast<size_t>(height), false) {}

bool TAntMask::IsOpaqueAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return false;
    // Row-major: pixel (x, y) is at y * width + x.
    return !FTransparent[static_cast<size_t>(y) * FWidth + x];
}

void TAntMask::SetTransparent(int x, int y, bool transparent) {
    // No bounds check: x and y must lie inside the mask.
    FTransparent[static_cast<size_t>(y) * FWidth + x] = transparent;
}

std::optional<TAntMask> CreateMask(const QImage& source, const QColor& color) {
    if (source.isNull())
        return std::nullopt;
    const QImage pixels = AsRgb32(source);
    if (pixels.isNull())
        return std::nullopt;
    const QRgb key = color.rgb() & RgbMask;
    TAntMask mask(pixels.width(), pixels.height());
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            mask.SetTransparent(x, y, (line[x] & RgbMask) == key);
    }
    return mask;
}

QImage CreateTransparentPicture(const QImage& picture, const QSize& area, const QColor& color) {
    if (picture.isNull() || area.isEmpty())
        return QImage();
    const QImage pixels = AsRgb32(picture);
    // Filled with zero alpha, so every pixel left unwritten stays fully transparent.
    QImage result(area, QImage::Format_ARGB32);
    if (pixels.isNull() || result.isNull())
        return QImage();
    result.fill(Qt::transparent);
    const QRgb key = color.rgb() & RgbMask;
    // Copies only the overlap: a 40x30 picture in a 50x50 area leaves columns 40-49 and rows 30-49
    // transparent, and a larger picture is cropped.
    const int width = std::min(area.width(), pixels.width());
    const int height = std::min(area.height(), pixels.height());
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = in[x] & RgbMask;
            if (rgb != key)
                out[x] = rgb | 0xFF000000u;
        }
    }
    return result;
}
