#pragma once

// The port object open on a network link to a listener that the test serves
// itself on 127.0.0.1, and the connection the listener accepted: the console
// program (or rigctld) as the test plays it.

#include "serial/PortaSeriale.h"
#include "tests/serial/Loopback.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The port's characters as bytes.
inline std::string Bytes(const std::u16string& text) {
    std::string bytes;
    for (const char16_t ch : text)
        bytes.push_back(static_cast<char>(ch));
    return bytes;
}

// Reads from the port until want bytes have come (or a while has passed).
inline std::string ReadAll(TPortaSeriale& port, PortHandle handle, size_t want) {
    std::string all;
    waitFor([&] {
        std::u16string text;
        port.ReadText(handle, text);
        all += Bytes(text);
        return all.size() >= want;
    });
    return all;
}

// prefix comes before "127.0.0.1:PORT" in the port name: "" for a TCP link,
// "rigctld:" for rigctld.
class LinkedPort : public ::testing::Test {
protected:
    explicit LinkedPort(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        ASSERT_TRUE(listener.ok());
        ASSERT_TRUE(port.Open(prefix_ + LoopbackName(listener.port()), handle))
            << port.OpenFailure();
        EXPECT_EQ(port.OpenFailure(), "");
        peer = std::make_unique<Peer>(listener.Accept());
        ASSERT_TRUE(peer->ok());
    }
    void TearDown() override { port.Close(handle); }

    Listener listener;
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    std::unique_ptr<Peer> peer;

private:
    std::string prefix_;
};
