#pragma once

#include "link/NetLink.h"

// The console's own commands over TCP ("HOST:PORT"): the same bytes as on a
// serial line, one character per byte.
class TcpCatLink : public NetLink {
public:
    TcpCatLink(std::string name, std::string host, unsigned port);

    void RequestLevel(const std::u16string& command) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;
    bool SpeaksCat() const override { return true; }

private:
    void SendText(std::u16string_view text);
};
