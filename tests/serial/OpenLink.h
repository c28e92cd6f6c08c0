#pragma once

// Links opened the way polling and the port check open them (Begin, then
// Progress until it settles), and read until what a test waits for has come.
// The network side is a listener on the loopback interface that the test
// serves itself: the console program (or rigctld) as the test plays it.

#include "link/CatLink.h"
#include "tests/serial/Loopback.h"
#include "tests/support/Descriptors.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The levels of what a link read, without their times.
inline std::vector<double> LevelsOf(const LinkInput& input) {
    std::vector<double> levels;
    for (const LinkLevel& level : input.levels)
        levels.push_back(level.dbm);
    return levels;
}

// What went wrong in what a link read: an answer to the check that says so,
// else the error found while running; empty when neither came.
inline std::string Refusal(const LinkInput& input) {
    return input.checkRefusal.empty() ? input.errorText : input.checkRefusal;
}

// Progress once it is no longer Pending. The link bounds every open itself;
// the timeout here only keeps a broken link from hanging the test.
inline OpenState Settled(CatLink& link,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    OpenState state = OpenState::Pending;
    waitFor(
        [&] {
            state = link.Progress();
            return state != OpenState::Pending;
        },
        timeout);
    return state;
}

// One open as polling makes it: Begin, then Progress until it settles.
inline OpenState Open(CatLink& link) {
    return link.Begin() ? Settled(link) : OpenState::Failed;
}

// Makes the requests that the letters stand for, in order: L the level of
// receiver 1, R that of receiver 2, C the check.
inline void MakeRequests(CatLink& link, const char* requests) {
    for (const char* r = requests; *r; ++r) {
        if (*r == 'C')
            link.RequestCheck();
        else
            link.RequestLevel(*r == 'L' ? 1 : 2);
    }
}

// Reads the link until done(input) holds or timeout passes; gives all that
// came.
template <typename Done>
LinkInput ReadUntil(CatLink& link, Done done,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    LinkInput input;
    waitFor(
        [&] {
            link.Read(input);
            return done(input);
        },
        timeout);
    return input;
}

// The levels read until want have come (or a while has passed).
inline std::vector<double> ReadLevels(CatLink& link, size_t want) {
    return LevelsOf(ReadUntil(link, [&](const LinkInput& in) { return in.levels.size() >= want; }));
}

// A link of kind Link made for "127.0.0.1:PORT" of the fixture's listener,
// open, and the connection the listener accepted.
template <typename Link> class LinkedTo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listener.ok());
        link = std::make_unique<Link>(LoopbackName(listener.port()), "127.0.0.1", listener.port());
        ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
        peer = std::make_unique<Peer>(listener.Accept());
        ASSERT_TRUE(peer->ok());
    }

    // The link's end of its connection to the listener.
    int Socket() const { return SocketConnectedTo(listener.port()); }

    Listener listener;
    std::unique_ptr<Link> link;
    std::unique_ptr<Peer> peer;
};
