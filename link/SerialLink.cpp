#include "link/SerialLink.h"

#include "link/PortaSeriale.h"

SerialLink::SerialLink(std::string name, TPortaSeriale& port)
    : CatLink(std::move(name)), FPort(port), FHandle(INVALID_HANDLE_VALUE) {}

SerialLink::~SerialLink() {
    Close();
}

// A port that keeps its own line settings is still polled: the console may
// well answer at them. A reply begun on the last open is forgotten.
bool SerialLink::Begin() {
    Close();
    ClearError();
    FReplies.Reset();
    if (!FPort.Open(Name(), FHandle)) {
        Fail(FPort.OpenError(), FPort.OpenFailure());
        return false;
    }
    if (!SetLine())
        Fail(LinkError::LineSettings, "The port did not take the line settings 19200 8N1.");
    return true;
}

// Only the line settings can fail it.
bool SerialLink::SetLine() {
    FPort.GetState(FHandle);
    FPort.BaudRate = 19200;
    FPort.ByteSize = 8;
    FPort.Parity = 0;
    FPort.StopBits = 0;
    const bool set = FPort.SetState(FHandle);
    FPort.SetBuffers(FHandle, 2048, 2048);
    FPort.PurgeOutput(FHandle);
    return set;
}

// A serial port opens at once or not at all.
OpenState SerialLink::Progress() {
    return FHandle == INVALID_HANDLE_VALUE ? OpenState::Failed : OpenState::Connected;
}

// The handle is forgotten with the close: the system may give its number to
// another file. The close drops what is still queued for sending.
void SerialLink::Close() {
    FPort.Close(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
}

bool SerialLink::IsOpen() const {
    return FHandle != INVALID_HANDLE_VALUE;
}

void SerialLink::RequestLevel(int receiver) {
    FPort.WriteText(FHandle, FReplies.LevelRequest(receiver, LinkClockMs()) + u";");
}

// The query goes twice, as the check always sent it; one answer is enough.
void SerialLink::RequestCheck() {
    const std::u16string query = FReplies.CheckRequest();
    FPort.WriteText(FHandle, query);
    FPort.WriteText(FHandle, query);
}

void SerialLink::Read(LinkInput& input) {
    std::u16string text;
    FPort.ReadText(FHandle, text);
    FReplies.Take(text, input, LinkClockMs());
}

bool SerialLink::Lost() {
    return FPort.LinkLost(FHandle);
}
