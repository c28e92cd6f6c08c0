#pragma once

#include <string>
#include <vector>

// The Setup dialog's choice of ports: the machine's ports in their order, with
// the configured port appended when none of them equals it ignoring letter
// case, so that the configured port is always there to choose.
struct PortListing {
    std::vector<std::string> items;
    int selected = -1; // the first item equal to the configured port
};

PortListing PortListFor(const std::vector<std::string>& ports, const std::string& comPort);

// Index of the first item equal to name ignoring ASCII letter case, or -1.
int IndexOfPortIgnoringCase(const std::vector<std::string>& items, const std::string& name);

// The USB serial adapters present: the ttyUSB* and ttyACM* character devices
// under devRoot, by path, in SortPorts order. Read at each call, so an
// adapter plugged in after the start is there too.
std::vector<std::string> UsbSerialPorts(const std::string& devRoot = "/dev");

// The names of more that items lacks (ignoring ASCII letter case), in order.
std::vector<std::string> MissingPorts(const std::vector<std::string>& items,
                                      const std::vector<std::string>& more);
