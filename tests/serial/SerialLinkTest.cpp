// The serial link on a real pseudo-terminal: it opens at once with the line
// settings polling uses, sends the console's commands, picks its replies out
// of what came, and notices the other side hanging up.
#include "link/SerialLink.h"
#include "link/PortaSeriale.h"
#include "tests/serial/OpenLink.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(SerialLink, OpensAtOnceAndSpeaksTheConsolesCommands) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TPortaSeriale port;
    SerialLink link(pty.slavePath(), port);
    ASSERT_TRUE(link.Begin()) << link.ErrorText();
    EXPECT_EQ(link.Error(), LinkError::None);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.Progress(), OpenState::Connected);
    EXPECT_EQ(port.BaudRate, 19200u);
    EXPECT_EQ(port.ByteSize, 8);
    EXPECT_FALSE(link.OverNetwork());

    link.RequestLevel(2);
    EXPECT_EQ(pty.read(6, 2s), "ZZSM1;");
    ASSERT_TRUE(pty.write("ZZSM1110;"));
    EXPECT_EQ(ReadLevels(link, 1), std::vector<double>{-85});

    // The check's query goes twice; one answer is the verdict.
    link.RequestCheck();
    EXPECT_EQ(pty.read(10, 2s), "ZZMD;ZZMD;");
    ASSERT_TRUE(pty.write("ZZMD00;"));
    EXPECT_EQ(ReadUntil(link, [](const LinkInput& in) { return in.checkAnswers > 0; }).checkAnswers,
              1);

    EXPECT_FALSE(link.Lost());
    pty.closeSlave();
    pty.closeMaster();
    EXPECT_TRUE(waitFor([&] { return link.Lost(); }));
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.Lost());
}

TEST(SerialLink, ANameWithNoDeviceFailsAtOnceWithTheReason) {
    TPortaSeriale port;
    SerialLink link("/nonexistent/tty", port);
    EXPECT_FALSE(link.Begin());
    EXPECT_EQ(link.Error(), LinkError::NoDevice);
    EXPECT_FALSE(link.ErrorText().empty());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Progress(), OpenState::Failed);
}

} // namespace
