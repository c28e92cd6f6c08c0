#include "link/SerialLink.h"

#include "link/PortaSeriale.h"

SerialLink::SerialLink(std::string name, TPortaSeriale& port, PortHandle& handle)
    : CatLink(std::move(name)), FPort(port), FHandle(handle) {}

SerialLink::~SerialLink() {
    Close();
}

bool SerialLink::Begin() {
    Close();
    ClearError();
    if (FPort.Open(Name(), FHandle))
        return true;
    Fail(FPort.OpenError(), FPort.OpenFailure());
    return false;
}

// A serial port opens at once or not at all.
OpenState SerialLink::Progress() {
    return FHandle == INVALID_HANDLE_VALUE ? OpenState::Failed : OpenState::Connected;
}

// 19200 baud, 8 data bits, no parity, one stop bit; queues of 2048 bytes;
// nothing left queued for sending. Only the line settings can fail it.
bool SerialLink::Prepare() {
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

// The handle is forgotten with the close: the system may give its number to
// another file. The close drops what is still queued for sending.
void SerialLink::Close() {
    FPort.Close(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
}

void SerialLink::RequestLevel(const std::u16string& command) {
    FPort.WriteText(FHandle, command + u";");
}

void SerialLink::RequestCheck() {
    FPort.WriteText(FHandle, u"ZZMD;");
}

void SerialLink::Read(LinkInput& input) {
    std::u16string text;
    FPort.ReadText(FHandle, text);
    input.text += text;
}

bool SerialLink::Lost() {
    return FPort.LinkLost(FHandle);
}
