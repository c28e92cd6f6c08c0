// The conversation with the console program's CAT interface: the requests the
// meter sends and the S-meter replies it picks out of the received bytes.
#include "core/SmeterCore.h"

#include "base/DecimalText.h"

void TSmeterCore::SendRequest() {
    if (FLink)
        FLink->RequestLevel(FRequestCommand);
}

void TSmeterCore::SendModeQuery() {
    if (FLink)
        FLink->RequestCheck();
}

void TSmeterCore::ReadReply(std::u16string& buffer) {
    if (!FLink)
        return;
    // One read of what is waiting now: a peer that never stops writing cannot
    // hold the window, and what comes meanwhile is handled at the next call.
    LinkInput input;
    FLink->Read(input);
    TakeInput(input, buffer);
}

void TSmeterCore::TakeInput(const LinkInput& input, std::u16string& buffer) {
    // Every reply goes through the smoothing in order, but a flood of them
    // must not cost a repaint each: the needle is drawn once, at the end.
    FReadingReplies = true;
    for (const char16_t ch : input.text) {
        buffer.push_back(ch);
        HandleReplyChar(ch, buffer);
    }
    for (const double level : input.levels)
        TakeReading(level);
    FReadingReplies = false;
    if (FRepaintPending) {
        FRepaintPending = false;
        RepaintMeter();
    }
}

// A reply is the text from one ";" to the next. A run of kReplyBufferLimit or
// more characters without ";" (noise, a wrong baud rate) cannot be one: the
// buffer keeps only its newest kReplyBufferLimit characters, so it stays
// bounded, and at the run's ";" the text is taken from the last start of the
// request in it, so that a reply right behind the noise still counts. Shorter
// runs are taken whole, and garbage in front of a reply spoils that reply.
void TSmeterCore::HandleReplyChar(char16_t ch, std::u16string& buffer) {
    if (ch != u';') {
        if (buffer.size() > kReplyBufferLimit)
            buffer.erase(0, buffer.size() - kReplyBufferLimit);
        return;
    }
    if (buffer.size() > kReplyBufferLimit) {
        const size_t start = buffer.rfind(FRequestCommand);
        buffer.erase(0, start == std::u16string::npos ? buffer.size() : start);
    }
    if (buffer.size() >= FRequestCommand.size() &&
        buffer.compare(0, FRequestCommand.size(), FRequestCommand) == 0) {
        const int level = ParseLevel(buffer);
        if (level != kNoLevel)
            TakeReading(level);
    }
    buffer.clear();
}

int TSmeterCore::ParseLevel(const std::u16string& reply) {
    // Characters 6 to 8, or what there is of them; a short reply brings its ";".
    std::string text;
    for (size_t i = 5; i < reply.size() && i < 8; ++i)
        text.push_back(reply[i] < 128 ? static_cast<char>(reply[i]) : '?');
    long long n = 0;
    if (!ParseDecimal(text, n))
        return kNoLevel;
    // N counts half decibels above -140 dBm; the division truncates toward zero.
    return static_cast<int>(n / 2 - 140);
}
