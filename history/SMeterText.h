// A level as operators say it: "S7", "S9", "S9+20".
#pragma once

#include <string>

// The nearest mark of the IARU scale: S9 is -73 dBm and each S unit below it
// 6 dB (S0 is -127 dBm); above S9 the marks are S9+10, S9+20, ... every
// 10 dB. A level halfway between two marks takes the higher one; below S0 it
// is S0, and above S9 the marks go on without end. The level is first
// rounded to tenths of a dB, as the recording writes it, so that the text
// always follows from the number beside it.
std::string SMeterText(double dbm);
