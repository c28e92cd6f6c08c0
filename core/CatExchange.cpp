// The exchange with the link: the requests the meter makes, the levels and
// the trouble it takes from what came.
#include "core/SmeterCore.h"

void TSmeterCore::SendRequest() {
    if (FLink)
        FLink->RequestLevel(FRequestReceiver);
}

void TSmeterCore::SendModeQuery() {
    if (FLink)
        FLink->RequestCheck();
}

void TSmeterCore::ReadReply() {
    if (!FLink)
        return;
    // One read of what is waiting now: a peer that never stops writing cannot
    // hold the window, and what comes meanwhile is handled at the next call.
    LinkInput input;
    FLink->Read(input);
    TakeInput(input);
}

int TSmeterCore::ArrivalDescriptor() const {
    if (FTerminated || !FSynchOn || !FLink || !FLink->IsOpen() || FOpenPending)
        return -1;
    return FLink->ArrivalDescriptor();
}

bool TSmeterCore::InputArrived() {
    if (ArrivalDescriptor() < 0)
        return false;
    ReadReply();
    return true;
}

void TSmeterCore::TakeInput(const LinkInput& input) {
    // Every level goes through the smoothing in order, but a flood of them
    // must not cost a repaint each: the needle is drawn once, at the end.
    FReadingReplies = true;
    for (const LinkLevel& level : input.levels)
        TakeReading(level.dbm, level.unixMs);
    FReadingReplies = false;
    if (FRepaintPending) {
        FRepaintPending = false;
        RepaintMeter();
    }
    if (input.error != LinkError::None)
        ReportLinkTrouble(input.error, input.errorText);
}

// Told once per cause: a peer that refuses every request would otherwise be
// told of every second.
void TSmeterCore::ReportLinkTrouble(LinkError code, const std::string& text) {
    if (code == LinkError::NotAllowed && !FRefusedThisOpen) {
        FRefusedThisOpen = true;
        ++FRefusedOpens;
    }
    if (code == LinkError::NotAllowed && FRefusedOpens >= kRefusalsToStop && FSynchOn) {
        // Turned away every time: only a change at the other end helps.
        const std::string name = FLink ? FLink->Name() : FComPort;
        AntButtonSynchOnClick();
        ShowErrorBox("Polling of " + name + " stopped\n\r" + text);
        return;
    }
    if (code == FTroubleCode && text == FTroubleText)
        return;
    FTroubleCode = code;
    FTroubleText = text;
    ShowLinkTrouble(text);
}

void TSmeterCore::ClearLinkTrouble() {
    FRefusedOpens = 0;
    if (FTroubleCode == LinkError::None)
        return;
    FTroubleCode = LinkError::None;
    FTroubleText.clear();
    ShowLinkTrouble({});
}
