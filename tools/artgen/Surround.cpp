#include "Surround.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace art {

namespace {

constexpr std::uint32_t kSeed = 0x20100409u;

// Integer hash of a lattice point to [0, 1); portable, unlike std distributions.
double LatticeValue(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x8da6b343u) ^
                      (static_cast<std::uint32_t>(y) * 0xd8163841u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffffu) / double(0x1000000);
}

double Smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Smooth value noise in [0, 1).
double ValueNoise(double x, double y, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0);
    const double fy = Smooth(y - y0);
    const double top = LatticeValue(x0, y0, seed) * (1 - fx) + LatticeValue(x0 + 1, y0, seed) * fx;
    const double bottom =
        LatticeValue(x0, y0 + 1, seed) * (1 - fx) + LatticeValue(x0 + 1, y0 + 1, seed) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Four octaves of value noise, about [0, 1).
double Fractal(double x, double y, std::uint32_t seed) {
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(x, y, seed + octave * 101u);
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / 0.9375;
}

int Channel(double v) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

QRgb Mix(const double a[3], const double b[3], double t) {
    return qRgb(Channel(a[0] + (b[0] - a[0]) * t), Channel(a[1] + (b[1] - a[1]) * t),
                Channel(a[2] + (b[2] - a[2]) * t));
}

// Flat-sawn board seen from the front: growth rings cut at a shallow angle give
// long wavy stripes of dark latewood, with fine fibres running along the board.
QRgb WoodPixel(double x, double y, int height) {
    static const double earlywood[3] = {184, 118, 60};
    static const double latewood[3] = {96, 50, 22};

    const double warp =
        22.0 * Fractal(x * 0.006, y * 0.02, kSeed) + 5.0 * Fractal(x * 0.03, y * 0.08, kSeed + 7);
    // A slow bow of the rings across the board, like a log cut off its axis.
    const double bow = 0.00035 * (x - 140.0) * (x - 140.0);
    const double ring = (y + warp + bow) * 0.105;
    const double phase = ring - std::floor(ring);
    // Latewood is a narrow band that fades out gradually on one side.
    double late = phase < 0.18 ? phase / 0.18 : std::max(0.0, 1.0 - (phase - 0.18) / 0.55);
    late = std::pow(late, 1.6);

    const double fibre = Fractal(x * 0.018, y * 0.9, kSeed + 31);
    const double pores = ValueNoise(x * 0.5, y * 2.5, kSeed + 57);
    double t = 0.62 * late + 0.22 * (fibre - 0.5) + 0.12 * (pores - 0.5) + 0.08;
    // Varnish: a little light at the top edge, deeper at the bottom.
    t += 0.18 * (y / double(height)) - 0.05;
    return Mix(earlywood, latewood, std::clamp(t, 0.0, 1.0));
}

QRgb BlackPixel(double x, double y, int height) {
    const double base = 34.0 - 18.0 * y / double(std::max(1, height - 1));
    const double grain = 3.0 * (ValueNoise(x * 0.7, y * 0.7, kSeed + 91) - 0.5);
    const int v = Channel(base + grain);
    return qRgb(v, v, Channel(v + 2));
}

} // namespace

QImage BoxMaterial(BoxStyle style, int width, int height, int scale) {
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        // Each pixel samples the material at its own centre in picture units,
        // so a larger scale shows the same board in finer detail.
        const double y = (row + 0.5) / scale - 0.5;
        for (int column = 0; column < image.width(); ++column) {
            const double x = (column + 0.5) / scale - 0.5;
            line[column] =
                style == BoxStyle::Wood ? WoodPixel(x, y, height) : BlackPixel(x, y, height);
        }
    }
    return image;
}

} // namespace art
