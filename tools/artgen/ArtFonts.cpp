/*
 * Registers the DejaVu font files with Qt and remembers their family name, so that SansFont can
 * build fonts of that family at exact pixel sizes. LoadFonts has to succeed before any call to
 * SansFont, because SansFont reads the name that LoadFonts stores.
 */
#include "ArtFonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <cstdio>

namespace art {

namespace {

// Installed by the Debian package fonts-dejavu-core.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

QString gFamily;

} // namespace

bool LoadFonts() {
    for (const char* file : kFontFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        const QStringList families =
            id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // A file that fails to load ends the loop at once, and the files after it are not tried.
        if (families.isEmpty()) {
            std::fprintf(stderr, "artgen: cannot load font %s (install fonts-dejavu-core)\n", file);
            return false;
        }
        // Each loaded file overwrites the name, so the last file's family is the one kept.
        gFamily = families.first();
    }
    return true;
}

QFont SansFont(int pixelSize, bool bold) {
    QFont font(gFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // With hinting off, glyph outlines scale with the pixel size instead of being fitted to the
    // pixel grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace art
