// Polling: the link opened at start, a request on one tick and the replies
// drained on the next, the link closed at stop. Between start and stop the
// ticks also watch the console: a silent one leaves the needle at rest, a
// lost link is opened again by name until the console is back.
#include "core/SmeterCore.h"

#include <algorithm>

void TSmeterCore::AntButtonSynchClick() {
    // Already polling (the automatic start behind a click): opening the port a
    // second time would fail and lose the handle that polling uses.
    if (FSynchOn || FTerminated)
        return;
    if (!OpenCatPort(FComPort))
        return;
    // A serial port is open now; a network link may still be connecting, and
    // the ticks look after it (WaitForConsole).
    FOpenPending = FLink->Progress() != OpenState::Connected;
    FFirstOpen = FOpenPending;

    FSynchOn = true;
    ShowPollingControls(true);
    UpdateFace();
    ClearLinkTrouble();
    FRefusedThisOpen = false;
    if (FRxNumber == 1 || FRxNumber == 2)
        FRequestReceiver = FRxNumber;
    FLastLevel = kNoLevel;
    FCalibration.Forget();
    DeriveAvgStep();
    SetPollInterval(FCatInterval);
    FPollPhase = 0;
    FLevelTaken = false;
    FResting = false;
    FQuietTicks = 0;
    FWaitTicks = 0;
    if (!FOpenPending)
        SendRequest();
    SetPollTimer(true);
}

void TSmeterCore::AntButtonSynchOnClick() {
    if (!FSynchOn)
        return;
    FSynchOn = false;
    ShowPollingControls(false);
    UpdateFace();
    SetPollTimer(false);
    FLastLevel = kNoLevel;
    FCalibration.Forget();
    FPeakHold.Clear();
    SetLevel(-140);
    CloseCatPort();
    ClearLinkTrouble();
}

// The timer is switched off during the work and on again after it, so the
// next tick comes a full interval after this one has ended.
void TSmeterCore::Timer_CATTimer() {
    if (FTerminated || !FSynchOn)
        return;
    SetPollTimer(false);
    if (!FLink || !FLink->IsOpen() || FOpenPending) {
        WaitForConsole();
        WatchLevels();
    } else if (FLink->Lost()) {
        // The console's end is gone (its pty closed, the adapter pulled, a
        // server that answers once and closes): what it sent before it went
        // is taken, then the link is closed, and the name may come back as a
        // new device. Without a level the needle rests at once.
        ReadReply();
        if (!FLevelTaken)
            RestNeedle();
        CloseCatPort();
        FWaitTicks = 0;
    } else {
        PollStep();
        WatchLevels();
    }
    // A start whose connect failed has stopped polling in this tick.
    if (FSynchOn)
        SetPollTimer(true);
}

void TSmeterCore::PollStep() {
    if (FPollPhase == 0) {
        SendRequest();
        FPollPhase = 1;
    } else {
        FPollPhase = 0;
        ReadReply();
    }
}

// Counted from the last level taken, not from the last byte: noise or replies
// to other commands keep no needle up.
void TSmeterCore::WatchLevels() {
    if (FLevelTaken) {
        FLevelTaken = false;
        FResting = false;
        FQuietTicks = 0;
        return;
    }
    if (!FResting && TicksReach(FQuietTicks, kQuietLimitMs))
        RestNeedle();
}

// As the stop parks it, so the first level after the rest is taken as it is.
void TSmeterCore::RestNeedle() {
    if (FResting)
        return;
    FResting = true;
    FLastLevel = kNoLevel;
    FCalibration.Forget();
    FPeakHold.Clear();
    SetLevel(-140);
    FLastLevel = kNoLevel;
    FLevelTaken = false;
}

// One quiet open of the same name now and then, begun without waiting: a
// console on another machine that is switched off answers nothing, and the
// window must not stop for it. A failure is the normal case while the console
// is away, so it shows no box; only the start's own open, failing, stops
// polling with the error box, as a serial port that does not open does.
void TSmeterCore::WaitForConsole() {
    if (!FLink)
        return;
    const bool due = TicksReach(FWaitTicks, kReopenEveryMs);
    if (FOpenPending) {
        const OpenState state = FLink->Progress();
        if (state == OpenState::Connected) {
            PollOnNewLink();
            return;
        }
        if (state == OpenState::Pending)
            return;
        FOpenPending = false;
        if (FFirstOpen) {
            FFirstOpen = false;
            const LinkError error = FLink->Error();
            if (!KeepsTryingAtStart() ||
                (error != LinkError::NoAnswer && error != LinkError::Network)) {
                AntButtonSynchOnClick();
                ShowOpenError();
                return;
            }
            ReportLinkTrouble(error, FLink->ErrorText());
        }
        CloseCatPort();
    }
    if (!due)
        return;
    FWaitTicks = 0;
    if (!FLink->Begin())
        return;
    FOpenPending = true;
    // A serial port, or a connection made at once, polls from this tick on.
    if (FLink->Progress() == OpenState::Connected)
        PollOnNewLink();
}

// Polling goes on with whatever settings a port keeps; the link has
// forgotten what the old connection brought.
void TSmeterCore::PollOnNewLink() {
    FOpenPending = false;
    FFirstOpen = false;
    FRefusedThisOpen = false;
    FLastLevel = kNoLevel;
    FLevelTaken = false;
    FQuietTicks = 0;
    FPollPhase = 1;
    SendRequest();
}

// Counts one more tick into ticks; true once they add up to milliseconds.
bool TSmeterCore::TicksReach(int32_t& ticks, int milliseconds) const {
    const int32_t interval = std::max<int32_t>(FCatInterval, 1);
    if (ticks < milliseconds / interval + 1)
        ++ticks;
    return static_cast<int64_t>(ticks) * interval >= milliseconds;
}

void TSmeterCore::TimerAutoStartTimer() {
    SetAutoStartTimer(false);
    if (FTerminated)
        return;
    AntButtonSynchClick();
}

CatLink& TSmeterCore::LinkFor(const std::string& name) {
    if (!FLink || FLink->Name() != name) {
        if (FLink) {
            FLink->Close();
            FLink.reset();
            FollowArrivals();
        }
        FLink = MakeCatLink(name, *FPort);
    }
    return *FLink;
}

// Opened by the user (the start, the port check): a link that gave its other
// end up (a gqrx it would fight another program for) tries again. The link
// itself stays while the name does, so that a host name's lookup still under
// way serves this attempt too.
bool TSmeterCore::OpenCatPort(const std::string& name) {
    CatLink& link = LinkFor(name);
    link.Renew();
    // A request every other tick.
    link.SetReadingInterval(2 * FCatInterval);
    if (link.Begin())
        return true;
    ShowOpenError();
    return false;
}

// The second line says why, in the link's words; a name that names no device
// gets a third, saying where the port is chosen (the example's COM11 on a
// first start).
void TSmeterCore::ShowOpenError() {
    const std::string opening =
        FLink->OverNetwork() ? "Impossible to connect to " : "Impossible to open serial port: ";
    std::string text = opening + FLink->Name() + "\n\r" + FLink->ErrorText();
    const std::string advice = PortChoiceAdvice();
    if ((FLink->Error() == LinkError::NoDevice || FLink->Error() == LinkError::BadName) &&
        !advice.empty())
        text += "\n\r" + advice;
    ShowErrorBox(text);
}

void TSmeterCore::CloseCatPort() {
    if (FLink)
        FLink->Close();
    FOpenPending = false;
    FFirstOpen = false;
}
