#pragma once

#include <QFont>

// The pictures use DejaVu fonts loaded from their files, so the output does not
// depend on which other fonts the machine has.
namespace art {

// Loads the font files; returns false (after printing why) when one is missing.
bool LoadFonts();

// A font of the loaded family at an exact pixel size.
QFont SansFont(int pixelSize, bool bold = false);

} // namespace art
