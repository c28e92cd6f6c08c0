#pragma once

#include "link/CatLink.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

class HostLookup;
class TcpAttempt;

// What every network link shares: a TCP connection to host:port that it
// owns, opened without ever waiting. A host name is looked up aside; a
// finished lookup is kept for the next attempts until a connect succeeds, so
// that a console that comes back is reached at the next attempt. Line
// settings mean nothing here: Prepare succeeds.
class NetLink : public CatLink {
public:
    ~NetLink() override;

    bool Begin() override;
    OpenState Progress() override;
    bool Prepare() override { return true; }
    void Close() override;
    bool Lost() override;
    PortHandle Handle() const override { return FFd; }

    // Longest an open waits for the lookup and the connect together.
    static constexpr std::chrono::milliseconds kOpenWait{1000};

protected:
    NetLink(std::string name, std::string host, unsigned port);

    // Sends every byte, waiting a little for room; dropped (no signal) on a
    // gone peer or a connection not yet made.
    void Send(std::string_view bytes);
    // One read of what has arrived, at most size bytes; notes a gone peer.
    size_t Receive(char* buffer, size_t size);
    // A new connection is made: the kind forgets what it knew of the last.
    virtual void Connected() {}
    // Said after the sentence of a refused connection: how to make the other
    // end listen, for a program that does not by default. Empty: nothing.
    virtual std::string RefusedAdvice() const { return {}; }

    const std::string& Label() const { return FLabel; }

private:
    OpenState Failed(LinkError code, std::string text);
    // Begins the connect once the addresses are known.
    bool Connect(std::vector<struct TcpAddress> addresses);

    std::string FHost;
    unsigned FPort;
    std::string FLabel; // host:port, as the user reads it
    int FFd = -1;
    bool FOpening = false;
    bool FConnected = false;
    bool FPeerGone = false;
    std::unique_ptr<HostLookup> FLookup;
    std::unique_ptr<TcpAttempt> FAttempt;
    std::chrono::steady_clock::time_point FBegun;
};
