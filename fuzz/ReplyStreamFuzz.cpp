// Received bytes fed to the console's reply parser the way a serial link
// feeds them, one read at a time (here one byte per read), and the levels it
// finds to the meter as ReadReply hands them over.
//
// Input: the first byte chooses the receiver (bit 0), smoothing (bit 1) and
// the smoothing speed (bits 2 to 4, taken modulo 6); the rest is the stream.
//
// Checked after every byte: the parser holds at most kReplyBufferLimit
// characters, the needle angle is a number on the arc, and a level comes (the
// meter repainted) only at a ";", at most once for it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/NeedleAngle.h"
#include "core/SmeterCore.h"
#include "link/CatReplies.h"
#include "tests/support/QuietCore.h"

namespace {

class CountingCore : public QuietCore {
public:
    long repaints = 0;

protected:
    void RepaintMeter() override { ++repaints; }
};

void Check(bool ok, const char* what, size_t at) {
    if (ok)
        return;
    std::fprintf(stderr, "reply stream: %s, after byte %zu\n", what, at);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    CountingCore core;
    CatReplies replies(false);
    const uint8_t mode = data[0];
    replies.LevelRequest((mode & 1) ? 2 : 1, 0);
    core.FAvgOn = (mode & 2) != 0;
    core.FAvgType = ((mode >> 2) & 7) % 6;
    core.DeriveAvgStep();

    for (size_t i = 1; i < size; ++i) {
        const char16_t ch = data[i];
        const long before = core.repaints;
        LinkInput input;
        replies.Take(std::u16string(1, ch), input, 0);
        Check(input.levels.size() <= 1, "more than one level for one byte", i);
        core.TakeInput(input);

        Check(replies.Held().size() <= kReplyBufferLimit, "reply buffer over its limit", i);
        Check(std::isfinite(core.FNeedleAngle), "needle angle not finite", i);
        Check(core.FNeedleAngle >= kRestAngle && core.FNeedleAngle <= kEndAngle,
              "needle angle off the arc", i);
        if (ch == u';')
            Check(core.repaints - before <= 1, "more than one level for one reply", i);
        else
            Check(core.repaints == before, "level set without a \";\"", i);
    }
    return 0;
}
