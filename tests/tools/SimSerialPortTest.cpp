// The program's own serial object against the simulator: open, ask, close and
// open again, as the meter does between polling sessions.

#include "SimHarness.h"
#include "link/PortaSeriale.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// Collects bytes until the first ';' or until kPatience runs out, so a missing reply ends the wait
// with whatever arrived, possibly nothing, instead of hanging the test.
std::string readReply(TPortaSeriale& port, PortHandle handle) {
    std::string reply;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (reply.find(';') == std::string::npos && std::chrono::steady_clock::now() < end) {
        bool got = false;
        const uint8_t byte = port.ReadByte(handle, got);
        if (got)
            reply += static_cast<char>(byte);
        else
            std::this_thread::sleep_for(5ms);
    }
    return reply;
}

TEST(SimSerialPort, MeterPortReadsRepliesAcrossSessions) {
    SimProcess sim({"--level", "-73", "--level2", "-100"});
    // The simulator prints its port path first; an empty line means it never got that far, and its
    // stderr tells why.
    const std::string path = sim.firstLine();
    ASSERT_FALSE(path.empty()) << sim.errorText();

    TPortaSeriale port;
    for (const auto& [request, reply] :
         {std::pair{u"ZZSM0;", "ZZSM0134;"}, std::pair{u"ZZSM1;", "ZZSM1080;"}}) {
        // Each pass opens a fresh handle and closes it after the reply, so the second request
        // proves the port opens and answers again after Close.
        PortHandle handle = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(port.Open(path, handle)) << path;
        port.WriteText(handle, request);
        EXPECT_EQ(readReply(port, handle), reply);
        port.Close(handle);
    }
}

} // namespace
