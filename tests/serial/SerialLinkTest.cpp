// The serial link on a real pseudo-terminal: it opens at once, keeps the
// handle in the meter's field, sends the console's commands and hands over
// what came, and notices the other side hanging up.
#include "link/SerialLink.h"
#include "link/PortaSeriale.h"
#include "tests/serial/OpenLink.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(SerialLink, OpensAtOnceIntoTheMetersHandleAndSpeaksTheConsolesCommands) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    SerialLink link(pty.slavePath(), port, handle);
    ASSERT_TRUE(link.Begin()) << link.ErrorText();
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(link.Handle(), handle);
    EXPECT_EQ(link.Progress(), OpenState::Connected);
    EXPECT_TRUE(link.Prepare());
    EXPECT_EQ(port.BaudRate, 19200u);
    EXPECT_EQ(port.ByteSize, 8);

    link.RequestLevel(u"ZZSM1");
    link.RequestCheck();
    EXPECT_EQ(pty.read(11, 2s), "ZZSM1;ZZMD;");
    ASSERT_TRUE(pty.write("ZZSM0110;"));
    EXPECT_EQ(ReadText(link, 9), "ZZSM0110;");

    EXPECT_FALSE(link.Lost());
    pty.closeSlave();
    pty.closeMaster();
    EXPECT_TRUE(waitFor([&] { return link.Lost(); }));
    link.Close();
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(link.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(link.Lost());
}

TEST(SerialLink, ANameWithNoDeviceFailsAtOnceWithTheReason) {
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    SerialLink link("/nonexistent/tty", port, handle);
    EXPECT_FALSE(link.Begin());
    EXPECT_EQ(link.Error(), LinkError::NoDevice);
    EXPECT_FALSE(link.ErrorText().empty());
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(link.Progress(), OpenState::Failed);
}

} // namespace
