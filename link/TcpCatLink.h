#pragma once

#include "link/CatReplies.h"
#include "link/NetLink.h"

// The console's own commands over TCP ("HOST:PORT"): the same bytes as on a
// serial line, one character per byte, and the same replies picked out.
class TcpCatLink : public NetLink {
public:
    TcpCatLink(std::string name, std::string host, unsigned port);

    void RequestLevel(int receiver) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;

protected:
    void Connected() override;

private:
    void SendText(std::u16string_view text);

    CatReplies FReplies{true};
};
