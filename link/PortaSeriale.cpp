// The platform-free part of the serial-port object: the order of the port list.
#include "link/PortaSeriale.h"

#include <algorithm>
#include <cctype>

namespace {

// Case-insensitive byte order; port names are ASCII in practice.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

} // namespace

void TPortaSeriale::SortPorts(std::vector<std::string>& ports) {
    // First alphabetically, which puts COM10 before COM2 ...
    std::stable_sort(ports.begin(), ports.end(), LessIgnoringCase);

    // ... then a pass that brings each shorter name forward, keeping names of
    // equal length in alphabetical order: COM2 before COM10.
    for (size_t a = 0; a + 1 < ports.size(); ++a) {
        for (size_t c = a + 1; c < ports.size(); ++c) {
            if (ports[c].size() < ports[a].size())
                std::rotate(ports.begin() + static_cast<std::ptrdiff_t>(a),
                            ports.begin() + static_cast<std::ptrdiff_t>(c),
                            ports.begin() + static_cast<std::ptrdiff_t>(c) + 1);
        }
    }
}
