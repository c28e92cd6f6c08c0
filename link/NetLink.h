#pragma once

#include "link/CatLink.h"
#include "link/TcpConnect.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// What every network link shares: a TCP connection to host:port that it
// owns, opened without ever waiting. A host name is looked up aside; a
// finished lookup is kept for the next attempts, so that a console that comes
// back is reached at the next attempt, until a connect succeeds or a few
// connects in a row have failed (a console whose address changed while it
// was away).
class NetLink : public CatLink {
public:
    ~NetLink() override;

    bool Begin() override;
    OpenState Progress() override;
    void Close() override;
    bool Lost() override;
    bool IsOpen() const override { return FOpening || FConnected; }

    // Longest a connect to one address waits for an answer.
    static constexpr std::chrono::milliseconds kOpenWait = TcpAttempt::kConnectWait;
    // Longest an open waits for a host name lookup: the system resolver's
    // own time for a name server that does not answer.
    static constexpr std::chrono::milliseconds kLookupWait{5000};
    // Failed connects in a row to a looked-up address before the name is
    // looked up again.
    static constexpr int kConnectsPerLookup = 3;
    // Bytes a peer may leave unread before it counts as gone.
    static constexpr size_t kUnsentLimit = 4096;

    // The name service host names are asked of, from the next lookup on.
    void UseResolver(Resolver resolve);

protected:
    NetLink(std::string name, std::string host, unsigned port);

    // Sends bytes after those still unsent, never waiting: what the socket
    // cannot take now goes first at the next Send or Receive, so a request is
    // never cut. Dropped on a connection not yet made; a peer that leaves
    // over kUnsentLimit bytes unread is gone. No SIGPIPE.
    void Send(std::string_view bytes);
    // One read of what has arrived, at most size bytes; notes a gone peer.
    size_t Receive(char* buffer, size_t size);
    bool IsConnected() const { return FConnected; }
    // A new connection is made: the kind forgets what it knew of the last.
    virtual void Connected() {}
    // Said after the sentence of a refused connection: how to make the other
    // end listen, for a program that does not by default. Empty: nothing.
    virtual std::string RefusedAdvice() const { return {}; }

    const std::string& Label() const { return FLabel; }

private:
    OpenState Failed(LinkError code, std::string text);
    // Begins the connect once the addresses are known.
    bool Connect(std::vector<TcpAddress> addresses);
    OpenState ConnectFailed();
    // Sends what the socket takes of FUnsent now.
    void Flush();

    std::string FHost;
    unsigned FPort;
    std::string FLabel; // host:port, as the user reads it
    int FFd = -1;
    bool FOpening = false;
    bool FConnected = false;
    bool FPeerGone = false;
    std::string FUnsent;
    Resolver FResolve = SystemResolve;
    std::unique_ptr<HostLookup> FLookup;
    bool FLookedUp = false;  // the connect is to a looked-up address
    int FFailedConnects = 0; // in a row, to the kept lookup's addresses
    std::unique_ptr<TcpAttempt> FAttempt;
    std::chrono::steady_clock::time_point FBegun;
};
