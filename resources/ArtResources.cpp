#include "resources/ArtResources.h"

#include <QFile>

namespace art {

QString Resource2x(const QString& resource) {
    const qsizetype dot = resource.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return resource + QStringLiteral("@2x");
    return resource.left(dot) + QStringLiteral("@2x") + resource.mid(dot);
}

QImage LoadPicture2x(const QString& resource) {
    const QString path = Resource2x(resource);
    if (!QFile::exists(path))
        return QImage();
    QImage picture(path);
    picture.setDevicePixelRatio(2);
    return picture;
}

bool ArtResourcesPresent() {
    return QFile::exists(QString::fromLatin1(kFaceBlack)) &&
           QFile::exists(QString::fromLatin1(kFaceWood));
}

} // namespace art
