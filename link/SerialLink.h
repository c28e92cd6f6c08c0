#pragma once

#include "link/CatLink.h"

// A serial device, through the meter's port object and its handle field:
// the link makes exactly the port object's calls that polling and the port
// check always made, and leaves the handle in the meter's field.
class SerialLink : public CatLink {
public:
    SerialLink(std::string name, TPortaSeriale& port, PortHandle& handle);
    ~SerialLink() override;

    bool Begin() override;
    OpenState Progress() override;
    bool Prepare() override;
    void Close() override;
    void RequestLevel(const std::u16string& command) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;
    bool Lost() override;
    bool SpeaksCat() const override { return true; }
    PortHandle Handle() const override { return FHandle; }

private:
    TPortaSeriale& FPort;
    PortHandle& FHandle;
};
