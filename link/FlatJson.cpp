#include "link/FlatJson.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

// Reads a flat object one token at a time; every Take moves past what it
// read and white space after it, or fails.
class FlatReader {
public:
    explicit FlatReader(std::string_view text) : FText(text) { SkipSpace(); }

    bool AtEnd() const { return FAt == FText.size(); }

    bool Take(char c) {
        if (FAt >= FText.size() || FText[FAt] != c)
            return false;
        ++FAt;
        SkipSpace();
        return true;
    }

    // A string's content with its escapes left as written: field names are
    // compared as they stand.
    std::optional<std::string_view> String() {
        if (FAt >= FText.size() || FText[FAt] != '"')
            return std::nullopt;
        const size_t start = ++FAt;
        while (FAt < FText.size() && FText[FAt] != '"') {
            const unsigned char c = static_cast<unsigned char>(FText[FAt]);
            if (c < 0x20)
                return std::nullopt;
            FAt += c == '\\' ? 2 : 1;
        }
        if (FAt >= FText.size())
            return std::nullopt;
        const std::string_view content = FText.substr(start, FAt - start);
        ++FAt;
        SkipSpace();
        return content;
    }

    // JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<double> Number() {
        const size_t start = FAt;
        if (Is('-'))
            ++FAt;
        if (Is('0'))
            ++FAt;
        else if (!Digits())
            return std::nullopt;
        if (Is('.')) {
            ++FAt;
            if (!Digits())
                return std::nullopt;
        }
        if (Is('e') || Is('E')) {
            ++FAt;
            if (Is('+') || Is('-'))
                ++FAt;
            if (!Digits())
                return std::nullopt;
        }
        double value = 0;
        const char* first = FText.data() + start;
        const char* last = FText.data() + FAt;
        const std::from_chars_result result = std::from_chars(first, last, value);
        if (result.ec != std::errc() || result.ptr != last)
            return std::nullopt;
        SkipSpace();
        return value;
    }

    bool Word(std::string_view word) {
        if (FText.substr(FAt, word.size()) != word)
            return false;
        FAt += word.size();
        SkipSpace();
        return true;
    }

    bool NumberAhead() const { return Is('-') || (FAt < FText.size() && std::isdigit(Peek())); }

private:
    bool Is(char c) const { return FAt < FText.size() && FText[FAt] == c; }
    unsigned char Peek() const { return static_cast<unsigned char>(FText[FAt]); }
    bool Digits() {
        const size_t start = FAt;
        while (FAt < FText.size() && FText[FAt] >= '0' && FText[FAt] <= '9')
            ++FAt;
        return FAt > start;
    }
    void SkipSpace() {
        while (Is(' ') || Is('\t') || Is('\n') || Is('\r'))
            ++FAt;
    }

    std::string_view FText;
    size_t FAt = 0;
};

} // namespace

std::optional<double> JsonNumberField(std::string_view json, std::string_view name) {
    FlatReader reader(json);
    if (!reader.Take('{'))
        return std::nullopt;
    std::optional<double> found;
    bool first = true;
    while (!reader.Take('}')) {
        if (!first && !reader.Take(','))
            return std::nullopt;
        first = false;
        const std::optional<std::string_view> key = reader.String();
        if (!key || !reader.Take(':'))
            return std::nullopt;
        std::optional<double> number;
        if (reader.NumberAhead()) {
            number = reader.Number();
            if (!number)
                return std::nullopt;
        } else if (!reader.String() && !reader.Word("true") && !reader.Word("false") &&
                   !reader.Word("null")) {
            return std::nullopt;
        }
        if (*key == name)
            found = number;
    }
    if (!reader.AtEnd())
        return std::nullopt;
    return found;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}
