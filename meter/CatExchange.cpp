// The conversation with the console program's CAT interface: the requests the
// meter sends and the S-meter replies it picks out of the received bytes.
#include "meter/SmeterCore.h"

#include <string_view>

void TSmeterCore::SendRequest() {
    if (FPort)
        FPort->WriteText(FPortHandle, FRequestCommand + u";");
}

void TSmeterCore::SendModeQuery(PortHandle handle) {
    if (FPort)
        FPort->WriteText(handle, u"ZZMD;");
}

void TSmeterCore::ReadReply(PortHandle handle, std::u16string& buffer) {
    if (!FPort)
        return;
    // One read of what is waiting now: a peer that never stops writing cannot
    // hold the window, and what comes meanwhile is handled at the next call.
    std::u16string received;
    FPort->ReadText(handle, received);
    // Every reply goes through the smoothing in order, but a flood of them
    // must not cost a repaint each: the needle is drawn once, at the end.
    FReadingReplies = true;
    for (const char16_t ch : received) {
        buffer.push_back(ch);
        HandleReplyChar(ch, buffer);
    }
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
            SetLevel(level);
    }
    buffer.clear();
}

int TSmeterCore::ParseLevel(const std::u16string& reply) {
    // Characters 6 to 8, or what there is of them; a short reply brings its ";".
    const std::u16string_view all(reply);
    const std::u16string_view text = all.size() > 5 ? all.substr(5, 3) : std::u16string_view();

    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return kNoLevel;
    int n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return kNoLevel;
        n = n * 10 + (text[i] - u'0');
    }
    if (negative)
        n = -n;
    // N counts half decibels above -140 dBm; the division truncates toward zero.
    return n / 2 - 140;
}
