#pragma once

#include <string_view>

// The program's one reader of decimal numbers in text: port numbers, COM and
// tty numbers, the console's level digits, rigctld's answers.
//
// Leading spaces, an optional "+" or "-", then one or more decimal digits and
// nothing after them. False for anything else, and for a magnitude above
// 999999999999 (no caller has use for more, and it keeps the sum exact).
bool ParseDecimal(std::string_view text, long long& value);
// Decimal digits only: no spaces, no sign.
bool ParseDigits(std::string_view text, long long& value);
// As ParseDecimal, with at most one decimal place after a ".": "-33", "12.5",
// "+0.0". The value in tenths: -330, 125, 0.
bool ParseTenths(std::string_view text, long long& tenths);
