#include "base/ErrorText.h"

#include <cctype>
#include <cstring>

namespace {

// strerror_r comes as the GNU function, which gives the text, or the XSI one,
// which fills the buffer; the overloads take either.
[[maybe_unused]] const char* ErrorText(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}

} // namespace

std::string ErrorSentence(int err) {
    char buffer[256] = {};
    std::string text = ErrorText(strerror_r(err, buffer, sizeof buffer), buffer);
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}
