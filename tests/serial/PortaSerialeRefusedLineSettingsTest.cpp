// Open when the tty does not take the raw line settings. A pty always takes
// them, so this executable puts its own tcsetattr in front of the C library's:
// a definition in the executable wins for the port code, which is linked in
// statically, and everything else is passed on to the real one.
#include "link/PortaSeriale.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <termios.h>

namespace {

enum class LineSettings {
    Taken,   // the real tcsetattr
    Refused, // fails with EIO, as a device that went away mid-call
    Ignored, // reports success and changes nothing
};
LineSettings Device = LineSettings::Taken;

size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

extern "C" int tcsetattr(int fd, int action, const struct termios* t) noexcept {
    switch (Device) {
    case LineSettings::Refused:
        errno = EIO;
        return -1;
    case LineSettings::Ignored:
        return 0;
    case LineSettings::Taken:
        break;
    }
    using Real = int (*)(int, int, const struct termios*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    return real(fd, action, t);
}

namespace {

TEST(PortaSerialeRefusedLineSettings, FailTheOpenWithTheReasonAndLeaveNothingOpen) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TPortaSeriale port;

    struct Case {
        LineSettings device;
        std::string reason;
    };
    const Case cases[] = {
        {LineSettings::Refused,
         "The port's line settings could not be applied: Input/output error."},
        {LineSettings::Ignored,
         "The port's line settings could not be applied: the device did not take them."},
    };
    for (const Case& c : cases) {
        const size_t before = OpenDescriptors();
        Device = c.device;
        PortHandle handle = 5;
        const bool opened = port.Open(pty.slavePath(), handle);
        Device = LineSettings::Taken;
        EXPECT_FALSE(opened) << c.reason;
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << c.reason;
        EXPECT_EQ(OpenDescriptors(), before) << c.reason;
        EXPECT_EQ(port.OpenFailure(), c.reason);
        if (opened)
            port.Close(handle);
    }

    // Nothing was left holding the port, and a device that takes the settings
    // opens raw with no reason left over.
    PortHandle handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(port.Open(pty.slavePath(), handle));
    EXPECT_EQ(port.OpenFailure(), "");
    termios t{};
    ASSERT_EQ(tcgetattr(handle, &t), 0);
    EXPECT_FALSE(t.c_lflag & ICANON);
    port.Close(handle);
}

} // namespace
