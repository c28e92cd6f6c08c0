/*
 * Builds the list of port names to choose from: the system's ports, plus the configured name when
 * no entry matches it ignoring case, and the index of the entry to select.
 */
#include "meter/PortList.h"

#include <cctype>

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

int IndexOfPortIgnoringCase(const std::vector<std::string>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (EqualIgnoringCase(items[i], name))
            return static_cast<int>(i);
    return -1;
}

PortListing PortListFor(const std::vector<std::string>& ports, const std::string& comPort) {
    PortListing listing;
    listing.items = ports;
    // A name already listed in other case is not added again. For example, "com3" against a listed
    // "COM3" selects "COM3".
    if (IndexOfPortIgnoringCase(listing.items, comPort) < 0)
        listing.items.push_back(comPort);
    listing.selected = IndexOfPortIgnoringCase(listing.items, comPort);
    return listing;
}
