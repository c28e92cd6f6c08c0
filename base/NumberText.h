#pragma once

#include <cstdint>
#include <string>

// Text-to-number and trimming rules of the configuration file. Texts are byte
// strings; only ASCII bytes have a meaning here.

// The text with every byte of code 0 to 32 cut from both ends.
std::string TrimControl(const std::string& text);

// Leading spaces, an optional "+" or "-", then decimal digits, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X", and nothing after them. Anything
// else, and a number outside the signed 32-bit range, gives fallback.
int32_t StrToIntDef(const std::string& text, int32_t fallback);

// Decimal, "-" in front of a negative number, no "+", blanks or leading zeros.
std::string IntToStr(int32_t value);

// A level in tenths of a dB, as recordings and the settings file write it:
// "-73.0", "0.5", "-0.5".
std::string TenthsText(double db);

// A difference in dB with its sign: "+12.0 dB", "-6.5 dB", "0.0 dB".
std::string SignedDb(double db);
