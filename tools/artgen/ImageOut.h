#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

namespace art {

// A new picture of the given size in 32-bit colour without alpha.
QImage NewPicture(int width, int height);

// Makes the painter draw in picture units on a canvas of scale pixels per
// unit: every picture is drawn once from one geometry, at 1x and at 2x.
void ScaleTo(QPainter& painter, int scale);

// Replaces every pure white pixel by 254, 254, 254. The image button treats
// white as transparent, and the meter's buttons must be opaque everywhere.
void AvoidPureWhite(QImage& image);

// Writes the picture as a 24-bit PNG (no alpha channel). Returns false, after
// printing why, on failure.
bool SavePicture(const QImage& image, const QString& folder, const QString& name);

} // namespace art
