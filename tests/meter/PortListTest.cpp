// The Setup dialog's port choice without the dialog: the USB serial adapters
// found under a device folder, and the names a list lacks.
#include "link/PortList.h"
#include "tests/meter/CoreProbe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(UsbSerialPorts, CharacterDevicesNamedAsAdaptersInPortOrder) {
    ScratchFolder dev;
    const std::string root = dev.Path();
    // Each link points at /dev/null, so it resolves to a character device; of these only the
    // ttyACM and ttyUSB names count as adapters, and ttyS0, ttyAMA0 and usbmon0 must be left out.
    for (const char* name : {"ttyUSB10", "ttyACM0", "ttyUSB1", "ttyS0", "ttyAMA0", "usbmon0"})
        ASSERT_EQ(symlink("/dev/null", (root + "/" + name).c_str()), 0) << name;
    // A ttyUSB name on a plain file is not a device, so it is skipped.
    std::ofstream(root + "/ttyUSB2") << "a plain file, not a device";
    // A link to an entry that does not exist resolves to nothing and is skipped as well.
    ASSERT_EQ(symlink((root + "/gone").c_str(), (root + "/ttyUSB3").c_str()), 0);

    EXPECT_EQ(UsbSerialPorts(root),
              (Names{root + "/ttyACM0", root + "/ttyUSB1", root + "/ttyUSB10"}));
    // A folder that is not there gives an empty list rather than a failure.
    EXPECT_EQ(UsbSerialPorts(root + "/no-such-folder"), Names{});
}

TEST(MissingPorts, NamesTheListLacksIgnoringCaseOnce) {
    struct {
        Names items;
        Names more;
        Names missing;
    } const rows[] = {
        {{"COM1", "/dev/ttyUSB0"}, {"/dev/ttyUSB0", "/dev/ttyACM0"}, {"/dev/ttyACM0"}},
        {{"COM1", "/DEV/TTYUSB0"}, {"/dev/ttyUSB0"}, {}},
        {{}, {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/ttyUSB0"}},
        {{"COM1"}, {}, {}},
    };
    // The rows show that a name matching an item in any case is not missing, that a name given
    // twice is reported once, and that an empty second list gives none.
    for (const auto& row : rows)
        EXPECT_EQ(MissingPorts(row.items, row.more), row.missing);
}

} // namespace
