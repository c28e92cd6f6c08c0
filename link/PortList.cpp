/*
 * Builds the Setup dialog's port choices, with every name match folding ASCII letter case through
 * EqualIgnoringCase. UsbSerialPorts scans devRoot for USB serial character devices and sorts them,
 * PortListFor makes sure the configured port is listed and selected, and MissingPorts picks out
 * the names a list lacks.
 */
#include "link/PortList.h"

#include "link/PortaSeriale.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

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
    if (IndexOfPortIgnoringCase(listing.items, comPort) < 0)
        listing.items.push_back(comPort);
    // Looked up again rather than taken as the last index, so a port already listed in other case
    // (configured "COM3", listed "com3") keeps its own place.
    listing.selected = IndexOfPortIgnoringCase(listing.items, comPort);
    return listing;
}

std::vector<std::string> UsbSerialPorts(const std::string& devRoot) {
    std::vector<std::string> ports;
    DIR* dir = opendir(devRoot.c_str());
    if (!dir)
        return ports;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, "ttyUSB", 6) != 0 && std::strncmp(name, "ttyACM", 6) != 0)
            continue;
        const std::string path = devRoot + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link to a character device counts too.
        if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
            ports.push_back(path);
    }
    closedir(dir);
    TPortaSeriale::SortPorts(ports);
    return ports;
}

std::vector<std::string> MissingPorts(const std::vector<std::string>& items,
                                      const std::vector<std::string>& more) {
    std::vector<std::string> missing;
    // Checking missing as well drops repeats within more: "COM5" then "com5" gives only "COM5".
    for (const std::string& name : more)
        if (IndexOfPortIgnoringCase(items, name) < 0 && IndexOfPortIgnoringCase(missing, name) < 0)
            missing.push_back(name);
    return missing;
}
