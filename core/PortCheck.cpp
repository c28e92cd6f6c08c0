#include "core/PortCheck.h"

#include "core/SmeterCore.h"

#include <cassert>

CheckColour WaitingColour(int pass) {
    const int unit = pass % 10;
    return unit == 8 || unit == 9 || unit == 0 ? CheckColour::Yellow : CheckColour::ButtonFace;
}

TPortCheck::TPortCheck(TSmeterCore& meter, CheckStatusBox& status)
    : FMeter(meter), FStatus(status) {}

TPortCheck::~TPortCheck() {
    Abort();
}

bool TPortCheck::Begin(const std::string& portName) {
    // The check borrows polling's link, which is free only while polling is
    // off (the Setup button is disabled then).
    assert(!FMeter.FSynchOn && "the port check runs only while polling is off");
    if (FRunning || !FMeter.FPort || FMeter.FSynchOn)
        return false;
    FPass = 0;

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
    if (link.Error() == LinkError::LineSettings) {
        FStatus.ShowCheckStatus(CheckColour::Red, "Error on set DCB");
        Finish();
        return false;
    }
    FStatus.ShowCheckStatus(CheckColour::ButtonFace, "Send");
    // Whatever was waiting is no answer to this check.
    LinkInput stale;
    link.Read(stale);
    FMeter.SendModeQuery();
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
    return JudgeAnswers(input);
}

// The first answer is the verdict, and so is an answer that shows something
// wrong, or an error the link found (its text in the status box).
bool TPortCheck::JudgeAnswers(const LinkInput& input) {
    if (input.checkAnswers > 0) {
        FStatus.ShowCheckStatus(CheckColour::Lime, std::to_string(FPass) + " - Ok");
        if (!input.checkAbout.empty())
            FStatus.ShowCheckAbout(input.checkAbout);
        Finish();
        return false;
    }
    const std::string& refusal = input.checkRefusal.empty() ? input.errorText : input.checkRefusal;
    if (!refusal.empty()) {
        FStatus.ShowCheckStatus(CheckColour::Yellow, refusal);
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
    FMeter.CloseCatPort();
    FRunning = false;
    FConnecting = false;
}
