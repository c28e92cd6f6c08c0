#include "base/ErrorText.h"

#include <cctype>
#include <cerrno>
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
    // Said as a user sees it, the same for every file the program writes.
    if (err == ENOSPC)
        return "There is no space left on the disk.";
    if (err == EROFS)
        return "The disk is mounted read-only.";
    char buffer[256] = {};
    std::string text = ErrorText(strerror_r(err, buffer, sizeof buffer), buffer);
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}
