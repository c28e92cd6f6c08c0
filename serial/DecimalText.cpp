/*
 * Reads optional leading spaces, one sign and then only digits into a long long, and rejects
 * magnitudes above twelve digits. ParseDigits also requires that the first character is a digit.
 */
#include "serial/DecimalText.h"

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
    // Input such as "", "  " or "-" fails, and value is left unchanged.
    if (i == text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        n = n * 10 + (text[i] - '0');
        // Checking after each digit keeps n at or below 9999999999999, far from overflow.
        if (n > kLargest)
            return false;
    }
    value = negative ? -n : n;
    return true;
}

bool ParseDigits(std::string_view text, long long& value) {
    return !text.empty() && IsDigit(text[0]) && ParseDecimal(text, value);
}
