// Where the example settings file is: the install puts it under the prefix's
// data folder, and the program names it in its missing-file box and --help.
#pragma once

#include <string>

// The example found from the program's own path (programPath, of a file in
// the prefix's bin folder), so that an install to another prefix than the
// build was configured for names the file that is there. Where it is not
// there (a program run from the build tree), the path the build was
// configured to install it to.
std::string ExampleSettingsPath(const std::string& programPath);

// The same for this running program (/proc/self/exe).
std::string ExampleSettingsPath();
