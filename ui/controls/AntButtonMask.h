// Per-pixel transparency of the image button: the hit mask and the picture
// prepared for drawing. A pixel whose RGB equals the transparent colour is
// transparent; every other pixel is opaque, whatever its alpha.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

// One flag per pixel of the picture it was built from, in button coordinates.
class TAntMask {
public:
    TAntMask(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // False outside the mask as well: a point off the picture is never opaque.
    bool IsOpaqueAt(int x, int y) const;
    void SetTransparent(int x, int y, bool transparent);

private:
    int FWidth;
    int FHeight;
    std::vector<bool> FTransparent;
};

// The mask of `source` for `color`; none when the source holds no image or the
// pixels cannot be read.
std::optional<TAntMask> CreateMask(const QImage& source, const QColor& color);

// An ARGB image of `area`: `picture` at the top-left corner, unscaled and
// cropped, with its transparent-colour pixels and the part it does not reach
// fully transparent. Null when the image cannot be made.
QImage CreateTransparentPicture(const QImage& picture, const QSize& area, const QColor& color);
