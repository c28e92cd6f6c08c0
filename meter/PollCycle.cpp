// Polling: the port opened at start, a request on one tick and the replies
// drained on the next, the port closed at stop. Between start and stop the
// ticks also watch the console: a silent one leaves the needle at rest, a
// lost link is opened again by name until the console is back.
#include "meter/SmeterCore.h"

#include <algorithm>

void TSmeterCore::AntButtonSynchClick() {
    // Already polling (the automatic start behind a click): opening the port a
    // second time would fail and lose the handle that polling uses.
    if (FSynchOn || FTerminated)
        return;
    if (!OpenCatPort(FComPort))
        return;
    PrepareLink();

    FSynchOn = true;
    ShowPollingControls(true);
    UpdateFace();
    if (FRxNumber == 1)
        FRequestCommand = u"ZZSM0";
    else if (FRxNumber == 2)
        FRequestCommand = u"ZZSM1";
    FLastLevel = kNoLevel;
    DeriveAvgStep();
    SetPollInterval(FCatInterval);
    FPollPhase = 0;
    FLevelTaken = false;
    FResting = false;
    FQuietTicks = 0;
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
    SetLevel(-140);
    CloseCatPort();
}

// The timer is switched off during the work and on again after it, so the
// next tick comes a full interval after this one has ended.
void TSmeterCore::Timer_CATTimer() {
    if (FTerminated || !FSynchOn)
        return;
    SetPollTimer(false);
    if (FPortHandle == INVALID_HANDLE_VALUE || FOpenPending) {
        WaitForConsole();
    } else if (FPort && FPort->LinkLost(FPortHandle)) {
        // The console's end is gone (its pty closed, the adapter pulled): this
        // handle will never read again, and the name may come back as a new
        // device.
        RestNeedle();
        CloseCatPort();
        FWaitTicks = 0;
    } else {
        PollStep();
        WatchLevels();
    }
    SetPollTimer(true);
}

void TSmeterCore::PollStep() {
    if (FPollPhase == 0) {
        SendRequest();
        FPollPhase = 1;
    } else {
        FPollPhase = 0;
        ReadReply(FPortHandle, FReplyBuffer);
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
    SetLevel(-140);
    FLastLevel = kNoLevel;
    FLevelTaken = false;
}

// One quiet open of the same name now and then, begun without waiting: a
// console on another machine that is switched off answers nothing, and the
// window must not stop for it. A failure is the normal case while the console
// is away, so it shows no box.
void TSmeterCore::WaitForConsole() {
    if (!FPort)
        return;
    const bool due = TicksReach(FWaitTicks, kReopenEveryMs);
    if (FOpenPending) {
        const OpenState state = FPort->OpenProgress(FPortHandle);
        if (state == OpenState::Connected) {
            PollOnNewLink();
            return;
        }
        if (state == OpenState::Pending && !due)
            return;
        // Refused, or no answer within the attempt's second.
        CloseCatPort();
    }
    if (!due)
        return;
    FWaitTicks = 0;
    if (!FPort->BeginOpen(FComPort, FPortHandle))
        return;
    FOpenPending = true;
    // A serial port, or a connection made at once, polls from this tick on.
    if (FPort->OpenProgress(FPortHandle) == OpenState::Connected)
        PollOnNewLink();
}

// Polling goes on with whatever settings a port keeps, and nothing queued
// before it.
void TSmeterCore::PrepareLink() {
    SetCatLineSettings();
    FPort->SetBuffers(FPortHandle, 2048, 2048);
    FPort->PurgeOutput(FPortHandle);
}

void TSmeterCore::PollOnNewLink() {
    FOpenPending = false;
    PrepareLink();
    // A reply begun on the old link would spoil the first one on the new.
    FReplyBuffer.clear();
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

bool TSmeterCore::OpenCatPort(const std::string& name) {
    if (FPort->Open(name, FPortHandle))
        return true;
    // The second line says why, in the port's words.
    ShowErrorBox("Impossible to open serial port: " + name + "\n\r" + FPort->OpenFailure());
    return false;
}

bool TSmeterCore::SetCatLineSettings() {
    FPort->GetState(FPortHandle);
    FPort->BaudRate = 19200;
    FPort->ByteSize = 8;
    FPort->Parity = 0;
    FPort->StopBits = 0;
    return FPort->SetState(FPortHandle);
}

// The handle is forgotten with the close: the system may give its number to
// another file. The close drops what is still queued for sending.
void TSmeterCore::CloseCatPort() {
    FPort->Close(FPortHandle);
    FPortHandle = INVALID_HANDLE_VALUE;
    FOpenPending = false;
}
