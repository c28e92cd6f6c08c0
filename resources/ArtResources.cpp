#include "resources/ArtResources.h"

#include <QFile>

namespace art {

bool ArtResourcesPresent() {
    return QFile::exists(QString::fromLatin1(kFaceBlack)) &&
           QFile::exists(QString::fromLatin1(kFaceWood));
}

} // namespace art
