/*
 * Reads signed decimal integers and one-decimal numbers from text. ParseDecimal does the digit
 * work, and ParseTenths and ParseDigits narrow what it accepts before calling it.
 */
#include "base/DecimalText.h"

namespace {

constexpr long long kLargest = 999999999999LL;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool ParseDecimal(std::string_view text, long long& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        n = n * 10 + (text[i] - '0');
        // Checked after each digit, so n stays at most ten times the bound plus 9 and never nears
        // the long long limit.
        if (n > kLargest)
            return false;
    }
    value = negative ? -n : n;
    return true;
}

bool ParseTenths(std::string_view text, long long& tenths) {
    const size_t point = text.find('.');
    long long whole = 0;
    if (!ParseDecimal(text.substr(0, point), whole))
        return false;
    long long tenth = 0;
    if (point != std::string_view::npos) {
        const std::string_view decimals = text.substr(point + 1);
        if (decimals.size() != 1 || !ParseDigits(decimals, tenth))
            return false;
    }
    // The sign is found apart from whole because "-0.5" parses its whole part as 0: whole 0, tenth
    // 5, negative, tenths -5.
    const bool negative = text.find('-') < point;
    tenths = whole * 10 + (negative ? -tenth : tenth);
    return true;
}

bool ParseDigits(std::string_view text, long long& value) {
    return !text.empty() && IsDigit(text[0]) && ParseDecimal(text, value);
}
