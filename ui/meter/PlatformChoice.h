// The Qt platform the program asks for before its application object is made.
#pragma once

#include <string>

// The value for QT_QPA_PLATFORM of this process, from the values of DISPLAY
// and QT_QPA_PLATFORM (empty when unset); empty to leave it as it is. Where
// an X display is named and the user has chosen no platform: X, with Wayland
// as the fallback when that display cannot be reached. Under Wayland the
// program can neither place its window nor keep it on top; XWayland can.
std::string ChosenPlatform(const std::string& display, const std::string& qpaPlatform);
