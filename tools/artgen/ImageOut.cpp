/*
 * Small helpers shared by the picture code: an opaque black canvas, scaling of a painter from
 * picture units to pixels, a pass that keeps pure white out of a picture, and PNG writing.
 */
#include "ImageOut.h"

#include <QDir>
#include <QImageWriter>

#include <cstdio>

namespace art {

QImage NewPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The black fill leaves a defined colour wherever nothing is drawn.
    image.fill(Qt::black);
    return image;
}

void ScaleTo(QPainter& painter, int scale) {
    if (scale != 1)
        painter.scale(scale, scale);
}

void AvoidPureWhite(QImage& image) {
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        // Reading each row as QRgb values needs a 32-bit format, such as the RGB32 that NewPicture
        // makes.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // OR-ing in a full alpha byte compares the colour alone, so a white pixel matches
            // whatever its alpha, and its replacement is fully opaque.
            if ((line[x] | 0xff000000u) == white)
                line[x] = qRgb(254, 254, 254);
        }
    }
}

bool SavePicture(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    QImageWriter writer(path, "png");
    // For PNG, quality 0 asks for the strongest compression: small files, same pixels.
    writer.setQuality(0);
    // Converting to RGB888 drops any alpha before writing, so the file has three channels.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        std::fprintf(stderr, "artgen: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace art
