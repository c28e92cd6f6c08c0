// Input a link's own thread hands to the meter: in order, bounded, and the
// wake descriptor readable exactly while something waits.
#include "link/PushedInput.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

namespace {

// Zero timeout: poll never blocks, so this tells whether the descriptor is readable at this
// moment.
bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(PushedInput, WakesWhileInputWaitsAndQuietsWhenTaken) {
    PushedInput pushed;
    ASSERT_GE(pushed.Descriptor(), 0);
    EXPECT_FALSE(Readable(pushed.Descriptor()));
    // A level, a check answer and an error each count as waiting input.
    pushed.AddLevel({-73, 1000});
    pushed.AddCheckAnswer();
    pushed.AddError(LinkError::LevelRefused, "no level");
    EXPECT_TRUE(Readable(pushed.Descriptor()));

    LinkInput input;
    pushed.TakeInto(input);
    EXPECT_FALSE(Readable(pushed.Descriptor()));
    ASSERT_EQ(input.levels.size(), 1u);
    EXPECT_EQ(input.levels[0], (LinkLevel{-73, 1000}));
    EXPECT_EQ(input.checkAnswers, 1);
    EXPECT_EQ(input.error, LinkError::LevelRefused);

    // A second TakeInto finds nothing: no levels and error back to None.
    LinkInput again;
    pushed.TakeInto(again);
    EXPECT_TRUE(again.levels.empty());
    EXPECT_EQ(again.error, LinkError::None);
}

TEST(PushedInput, KeepsTheNewestLevelsUpToItsBound) {
    PushedInput pushed;
    // Ten more levels than the bound: the oldest ten, unixMs 0 to 9, are dropped, so the first
    // kept is 10 and the last total - 1.
    const int total = static_cast<int>(PushedInput::kMaxLevels) + 10;
    for (int i = 0; i < total; ++i)
        pushed.AddLevel({static_cast<double>(-i), i});
    LinkInput input;
    pushed.TakeInto(input);
    ASSERT_EQ(input.levels.size(), PushedInput::kMaxLevels);
    EXPECT_EQ(input.levels.front().unixMs, 10);
    EXPECT_EQ(input.levels.back().unixMs, total - 1);
}

TEST(PushedInput, LevelsFromAnotherThreadArriveInOrder) {
    PushedInput pushed;
    std::thread sender([&] {
        for (int i = 0; i < 1000; ++i)
            pushed.AddLevel({-100, i});
    });
    LinkInput input;
    // Each wake is followed by TakeInto; a poll that times out after five seconds fails the test
    // instead of hanging it.
    while (input.levels.size() < 1000) {
        pollfd p{pushed.Descriptor(), POLLIN, 5000};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        pushed.TakeInto(input);
    }
    sender.join();
    // unixMs equals the sending index, so any reordering or loss shows here.
    for (size_t i = 0; i < input.levels.size(); ++i)
        ASSERT_EQ(input.levels[i].unixMs, static_cast<int64_t>(i));
}

} // namespace
