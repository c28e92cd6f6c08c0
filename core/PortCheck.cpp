#include "core/PortCheck.h"

#include "core/SmeterCore.h"
#include "link/EndpointName.h"

#include <cassert>
#include <cstdio>

CheckColour WaitingColour(int pass) {
    const int unit = pass % 10;
    return unit == 8 || unit == 9 || unit == 0 ? CheckColour::Yellow : CheckColour::ButtonFace;
}

std::string ReplyErrorText(const std::u16string& part) {
    // The verdict comes only when text ending with ";" arrived before the
    // first "ZZMD", and then the part is empty: it shows as code 00.
    const unsigned code = part.size() >= 5 ? static_cast<unsigned>(part[4]) : 0u;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02X", code);
    return std::string("Reply Error: $") + digits;
}

TPortCheck::TPortCheck(TSmeterCore& meter, CheckStatusBox& status)
    : FMeter(meter), FStatus(status) {}

TPortCheck::~TPortCheck() {
    Abort();
}

bool TPortCheck::Begin(const std::string& portName) {
    // The check borrows polling's port handle and reply buffer, which are
    // free only while polling is off (the Setup button is disabled then).
    assert(!FMeter.FSynchOn && "the port check runs only while polling is off");
    if (FRunning || !FMeter.FPort || FMeter.FSynchOn)
        return false;
    FPass = 0;
    FOverTcp = ParseEndpointName(portName).kind == EndpointKind::Tcp;

    if (!FMeter.OpenCatPort(portName))
        return false;
    FRunning = true;
    FConnecting = true;
    // A serial port is open now and gets its queries at once; a network
    // link's connect is looked at by the passes, within the check's time.
    return FMeter.FLink->Progress() != OpenState::Connected || SendQueries();
}

bool TPortCheck::SendQueries() {
    FConnecting = false;
    CatLink& link = *FMeter.FLink;
    if (!link.Prepare()) {
        FStatus.ShowCheckStatus(CheckColour::Red, "Error on set DCB");
        Finish();
        return false;
    }
    FStatus.ShowCheckStatus(CheckColour::ButtonFace, "Send");
    // Whatever was waiting is no answer to this check.
    LinkInput stale;
    link.Read(stale);
    FMeter.SendModeQuery();
    if (link.SpeaksCat())
        FMeter.SendModeQuery();
    FMeter.FReplyBuffer.clear();
    return true;
}

bool TPortCheck::Pass() {
    if (!FRunning)
        return false;
    ++FPass;
    FStatus.ShowCheckStatus(WaitingColour(FPass), std::to_string(FPass));

    CatLink& link = *FMeter.FLink;
    if (FConnecting) {
        const OpenState state = link.Progress();
        if (state == OpenState::Failed) {
            Finish();
            FMeter.ShowOpenError();
            return false;
        }
        if (state == OpenState::Connected && !SendQueries())
            return false;
        return MorePasses();
    }

    LinkInput input;
    link.Read(input);
    if (!link.SpeaksCat())
        return JudgeAnswers(input);
    std::u16string& buffer = FMeter.FReplyBuffer;
    buffer += input.text;
    if (FOverTcp) {
        // A greeting (#...#;) or a reply meant for another client is no
        // answer to the check: whole frames before a ZZMD one are dropped.
        size_t end = buffer.find(u';');
        while (end != std::u16string::npos && buffer.compare(0, 4, u"ZZMD") != 0) {
            buffer.erase(0, end + 1);
            end = buffer.find(u';');
        }
    }

    const size_t semicolon = buffer.find(u';');
    const size_t mode = semicolon == std::u16string::npos ? semicolon : buffer.find(u"ZZMD");
    if (mode != std::u16string::npos) {
        // From the first "ZZMD" up to the first ";": empty when the ";" came
        // first.
        buffer = semicolon >= mode ? buffer.substr(mode, semicolon - mode + 1) : std::u16string();
        if (!buffer.empty() && buffer.compare(0, 4, u"ZZMD") == 0)
            FStatus.ShowCheckStatus(CheckColour::Lime, std::to_string(FPass) + " - Ok");
        else
            FStatus.ShowCheckStatus(CheckColour::Yellow, ReplyErrorText(buffer));
        Finish();
        return false;
    }
    return MorePasses();
}

// A link that reads its own answers counts them: the first answer is the
// verdict, and so is an error answer (its text in the status box).
bool TPortCheck::JudgeAnswers(const LinkInput& input) {
    if (input.checkAnswers > 0) {
        FStatus.ShowCheckStatus(CheckColour::Lime, std::to_string(FPass) + " - Ok");
        Finish();
        return false;
    }
    if (!input.lastRefusal.empty()) {
        FStatus.ShowCheckStatus(CheckColour::Yellow, input.lastRefusal);
        Finish();
        return false;
    }
    return MorePasses();
}

// Out of passes: no answer in the check's time.
bool TPortCheck::MorePasses() {
    if (FPass < kCheckPasses)
        return true;
    FStatus.ShowCheckStatus(CheckColour::Red, "Error");
    Finish();
    return false;
}

void TPortCheck::Abort() {
    if (FRunning)
        Finish();
}

void TPortCheck::Finish() {
    FMeter.FReplyBuffer.clear();
    FMeter.CloseCatPort();
    FRunning = false;
    FConnecting = false;
}
