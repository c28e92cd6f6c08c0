// The port list: its order, and where discovery takes the names from.
#include "link/PortaSeriale.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

TEST(SortPorts, OrdersAlphabeticallyThenByLength) {
    struct Case {
        Names found, sorted;
    };
    const Case cases[] = {
        {{"COM1", "COM10", "COM2", "COM3"}, {"COM1", "COM2", "COM3", "COM10"}},
        {{"COM10", "COM11", "COM3", "COM4"}, {"COM3", "COM4", "COM10", "COM11"}},
        {{"COM10", "COM3"}, {"COM3", "COM10"}},
        {{"COM12", "COM2", "COM1"}, {"COM1", "COM2", "COM12"}},
        {{}, {}},
        {{"COM7"}, {"COM7"}},
        // Case is ignored, duplicates stay, longer paths come last.
        {{"/dev/ttyUSB0", "com2", "COM1", "COM2", "COM1"},
         {"COM1", "COM1", "com2", "COM2", "/dev/ttyUSB0"}},
        {{"/dev/ttyUSB1", "/dev/ttyACM0", "COM32", "/dev/ttyUSB0"},
         {"COM32", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}},
    };
    for (const Case& c : cases) {
        Names ports = c.found;
        TPortaSeriale::SortPorts(ports);
        EXPECT_EQ(ports, c.sorted);
    }
}

// A stand-in for /sys and /dev in a temporary folder.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vr-discovery-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::create_directories(sys() + "/class/tty");
        fs::create_directories(dev());
    }
    void TearDown() override { fs::remove_all(root); }

    std::string sys() const { return root + "/sys"; }
    std::string dev() const { return root + "/dev"; }

    // A tty the kernel lists; type < 0 leaves out the "type" attribute.
    void addTty(const std::string& name, bool withDevice, int type = -1) {
        const std::string dir = sys() + "/class/tty/" + name;
        fs::create_directories(dir);
        if (withDevice)
            fs::create_directories(dir + "/device");
        if (type >= 0)
            std::ofstream(dir + "/type") << type << "\n";
    }
    // A device node under the stand-in /dev that leads to a pty slave.
    void addNode(const std::string& name, const PtyPair& pty) {
        fs::create_symlink(pty.slavePath(), dev() + "/" + name);
    }

    std::string root;
};

TEST_F(Discovery, TakesTheKernelListWithoutEmptyUartSlots) {
    addTty("ttyS0", true, 4); // a 16550A
    addTty("ttyS1", true, 0); // an 8250 slot with nothing behind it
    addTty("ttyS9", true, 4);
    addTty("ttyUSB0", true); // drivers without a type attribute
    addTty("ttyACM0", true);
    addTty("tty1", false);     // virtual consoles have no device
    addTty("usb!ttyX0", true); // the kernel's spelling of /dev/usb/ttyX0
    PtyPair pty;
    addNode("ttyS2", pty); // a node alone does not count when the list has names

    TPortaSeriale port(sys(), dev());
    EXPECT_EQ(port.Ports, (Names{"COM1", "COM10", dev() + "/ttyACM0", dev() + "/ttyUSB0",
                                 dev() + "/usb/ttyX0"}));
}

TEST_F(Discovery, ProbesTheDeviceNodesWhenTheListIsEmpty) {
    PtyPair a, b, c;
    addNode("ttyS9", a);
    addNode("ttyS2", b);
    addNode("ttyS40", c); // beyond COM32
    addTty("ttyS5", false, 0);
    std::ofstream(dev() + "/ttyS5"); // not a device node

    TPortaSeriale port(sys(), dev());
    EXPECT_EQ(port.Ports, (Names{"COM3", "COM10"}));

    // COM10 is the node ttyS9 under the device folder.
    PortHandle handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(port.Open("COM10", handle));
    port.WriteText(handle, u"ZZSM0;");
    EXPECT_EQ(a.read(6), "ZZSM0;");
    port.Close(handle);
}

TEST_F(Discovery, ProbesByOpeningWhenNothingElseAnswers) {
    PtyPair pty;
    addNode("ttyS3", pty);
    addTty("ttyS3", false, 0); // said to be empty, yet it opens

    TPortaSeriale port(sys(), dev());
    EXPECT_EQ(port.Ports, (Names{"COM4"}));
}

TEST_F(Discovery, EmptyMachineGivesAnEmptyListAndAWorkingObject) {
    TPortaSeriale port(sys(), dev());
    EXPECT_TRUE(port.Ports.empty());

    TPortaSeriale nowhere(root + "/missing-sys", root + "/missing-dev");
    EXPECT_TRUE(nowhere.Ports.empty());
    PtyPair pty;
    PortHandle handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(nowhere.Open(pty.slavePath(), handle)); // paths need no discovery
    nowhere.Close(handle);
}

TEST(DiscoveryOnThisMachine, ListsOnlyNamesThatMapToDevices) {
    TPortaSeriale port;
    for (const std::string& name : port.Ports)
        EXPECT_TRUE(name.rfind("COM", 0) == 0 || name.rfind("/dev/", 0) == 0) << name;
    Names sorted = port.Ports;
    TPortaSeriale::SortPorts(sorted);
    EXPECT_EQ(sorted, port.Ports);
}

} // namespace
