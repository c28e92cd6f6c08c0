// The reply path: the bytes of an S-meter reply through recognition, level and
// smoothing to the needle angle; first without a port, then through a pty.
#include "core/SmeterCore.h"
#include "link/CatReplies.h"
#include "tests/support/PtyPair.h"
#include "tests/support/QuietCore.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <array>
#include <string>

namespace {

// Replies across the scale, so that smoothing and the clamp both work; none
// beyond what a receiver reports.
const std::array<std::string, 8> kReplies = {"ZZSM0134;", "ZZSM0174;", "ZZSM0000;", "ZZSM0254;",
                                             "ZZSM0 12;", "ZZSM0340;", "ZZSM0-99;", "ZZSM0135;"};

class CountingMeter : public QuietCore {
public:
    long repaints = 0;

protected:
    void RepaintMeter() override { ++repaints; }
};

void BM_ReplyToAngle(benchmark::State& state) {
    CountingMeter meter;
    CatReplies replies(false);
    replies.LevelRequest(1, 0);
    meter.FAvgOn = state.range(0) != 0;
    size_t next = 0;
    for (auto _ : state) {
        std::u16string text;
        for (char byte : kReplies[next])
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
        LinkInput input;
        replies.Take(text, input, 0);
        meter.TakeInput(input);
        benchmark::DoNotOptimize(meter.FNeedleAngle);
        next = (next + 1) % kReplies.size();
    }
    if (meter.repaints != static_cast<long>(state.iterations()))
        state.SkipWithError("a reply was not recognised");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(meter.FAvgOn ? "smoothing on" : "smoothing off");
}
BENCHMARK(BM_ReplyToAngle)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// The meter's port on the slave side of a pty; the benchmark writes the
// console program's side.
struct MeterOnPty {
    MeterOnPty() {
        meter.FPort = std::make_unique<TPortaSeriale>();
        open = pty.ok() && meter.LinkFor(pty.slavePath()).Begin();
    }
    ~MeterOnPty() { meter.CloseCatPort(); }

    // Waits until count bytes wait at the meter's port; poll wakes as soon as
    // bytes come, so the wait adds no sleep to the figure.
    bool WaitForBytes(size_t count) {
        for (int rounds = 0; rounds < 1000; ++rounds) {
            if (bytesWaiting(pty.slave()) >= count)
                return true;
            pollfd p{pty.slave(), POLLIN, 0};
            poll(&p, 1, 5);
        }
        return false;
    }

    PtyPair pty;
    CountingMeter meter;
    bool open = false;
};

// The console program writes a reply; the meter waits for it and drains it.
void BM_ReplyThroughPty(benchmark::State& state) {
    MeterOnPty link;
    if (!link.open) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        const std::string& reply = kReplies[next];
        if (!link.pty.write(reply) || !link.WaitForBytes(reply.size())) {
            state.SkipWithError("the reply did not arrive");
            break;
        }
        link.meter.ReadReply();
        next = (next + 1) % kReplies.size();
    }
    if (link.meter.repaints != static_cast<long>(state.iterations()))
        state.SkipWithError("a reply was not recognised");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplyThroughPty)->Unit(benchmark::kMicrosecond);

// A whole exchange: the meter sends its request, the console program reads it
// and answers, the meter drains the answer.
void BM_RequestAndReplyThroughPty(benchmark::State& state) {
    MeterOnPty link;
    if (!link.open) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        link.meter.SendRequest();
        const std::string& reply = kReplies[next];
        if (link.pty.read(6) != "ZZSM0;" || !link.pty.write(reply) ||
            !link.WaitForBytes(reply.size())) {
            state.SkipWithError("the exchange broke down");
            break;
        }
        link.meter.ReadReply();
        next = (next + 1) % kReplies.size();
    }
    if (link.meter.repaints != static_cast<long>(state.iterations()))
        state.SkipWithError("a reply was not recognised");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestAndReplyThroughPty)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
