#include "ui/meter/PlatformChoice.h"

std::string ChosenPlatform(const std::string& display, const std::string& qpaPlatform) {
    if (display.empty() || !qpaPlatform.empty())
        return {};
    // Qt tries the platforms of the list in turn.
    return "xcb;wayland";
}
