#pragma once

#include "link/CatLink.h"
#include "link/CatReplies.h"

// A serial device, through the meter's port object: the link makes exactly
// the port object's calls that polling and the port check always made, on a
// handle of its own, and picks the console's replies out of what comes.
class SerialLink : public CatLink {
public:
    SerialLink(std::string name, TPortaSeriale& port);
    ~SerialLink() override;

    bool Begin() override;
    OpenState Progress() override;
    void Close() override;
    bool IsOpen() const override;
    void RequestLevel(int receiver) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;
    bool Lost() override;
    bool OverNetwork() const override { return false; }

private:
    // 19200 baud, 8N1, queues of 2048 bytes, nothing queued for sending.
    bool SetLine();

    TPortaSeriale& FPort;
    PortHandle FHandle;
    CatReplies FReplies{false};
};
