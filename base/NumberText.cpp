/*
 * Converts between configuration text and numbers: trimming, a signed decimal or hexadecimal
 * reader that falls back to a given value, and one-decimal dB text, where SignedDb builds on
 * TenthsText.
 */
#include "base/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace {

bool IsControlOrBlank(char c) {
    // Cast first, so that bytes of 128 and above, which a signed char holds as negative, are kept
    // rather than trimmed.
    return static_cast<unsigned char>(c) <= 32;
}

// Value of one digit in the given base, or -1.
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // Letters get values 10 to 15 in every base, so in base 10 they fail here and end the parse.
    return value < base ? value : -1;
}

} // namespace

std::string TrimControl(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsControlOrBlank(text[begin]))
        ++begin;
    while (end > begin && IsControlOrBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

int32_t StrToIntDef(const std::string& text, int32_t fallback) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    int base = 10;
    // The sign comes before the prefix: "-0x10" gives -16, and "-$80000000" gives -2147483648.
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        i += 1;
    }

    if (i == text.size())
        return fallback; // no digits at all
    // One past the largest magnitude: 2^31 is allowed only with a minus sign.
    const int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return fallback;
        magnitude = magnitude * base + digit;
        // Checked per digit, so magnitude stays far inside int64_t; "2147483648" without a minus
        // gives fallback.
        if (magnitude > limit)
            return fallback;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::string IntToStr(int32_t value) {
    return std::to_string(value);
}

std::string TenthsText(double db) {
    // llround gives plain 0 for a small negative, so -0.04 comes out "0.0", not "-0.0".
    const long long tenths = std::llround(db * 10);
    const long long whole = std::llabs(tenths) / 10;
    // "-0.5": the sign is the number's, not its whole part's.
    return (tenths < 0 ? "-" : "") + std::to_string(whole) + "." +
           std::to_string(std::llabs(tenths) % 10);
}

std::string SignedDb(double db) {
    const std::string text = TenthsText(db);
    return (text[0] == '-' || text == "0.0" ? text : "+" + text) + " dB";
}
