// Polling: the port opened at start, a request on one tick and the replies
// drained on the next, the port closed at stop.
#include "meter/SmeterCore.h"

void TSmeterCore::AntButtonSynchClick() {
    // Already polling (the automatic start behind a click): opening the port a
    // second time would fail and lose the handle that polling uses.
    if (FSynchOn || FTerminated)
        return;
    if (!OpenCatPort(FComPort))
        return;
    // Polling goes on with whatever settings a port keeps.
    SetCatLineSettings();
    FPort->SetBuffers(FPortHandle, 2048, 2048);

    FSynchOn = true;
    ShowPollingControls(true);
    UpdateFace();
    if (FRxNumber == 1)
        FRequestCommand = u"ZZSM0";
    else if (FRxNumber == 2)
        FRequestCommand = u"ZZSM1";
    FLastLevel = kNoLevel;
    DeriveAvgStep();
    FPort->PurgeOutput(FPortHandle);
    SetPollInterval(FCatInterval);
    FPollPhase = 0;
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
    if (FPollPhase == 0) {
        SendRequest();
        FPollPhase = 1;
    } else {
        FPollPhase = 0;
        ReadReply(FPortHandle, FReplyBuffer);
    }
    SetPollTimer(true);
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
}
