#include "resources/ArtResources.h"

#include <QFile>
#include <QGuiApplication>

namespace art {

QImage LoadPicture2x(const QString& resource) {
    // On 1x screens only a twin would take memory (four times its picture's)
    // for nothing: a 2x screen attached later gets the 1x picture scaled.
    if (qGuiApp != nullptr && qGuiApp->devicePixelRatio() <= 1)
        return QImage();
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
