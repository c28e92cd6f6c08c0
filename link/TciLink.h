#pragma once

#include "link/CatLink.h"
#include "link/PushedInput.h"

#include <chrono>
#include <memory>
#include <string>

// A console's TCI server ("tci:HOST[:PORT]"): one WebSocket on which the
// console pushes its receivers' S-meter. The WebSocket runs on a thread of
// the link's own (libwebsockets, one context per open), which hands levels
// over through PushedInput as they come; nothing here waits on the caller's
// thread.
//
// After the connect the console greets and ends with "ready;". Then the link
// asks for sensor pushes at the reading interval (rx_sensors_enable); a
// console that pushes nothing within kPushWait is asked "rx_smeter:TRX,0;"
// at each level request instead. Receiver 1 is transceiver 0, receiver 2
// transceiver 1, channel 0 on both. The check is the greeting itself: once
// ready, every check is answered, with the device name the console gave.
class TciLink : public CatLink {
public:
    TciLink(std::string name, std::string host, unsigned port);
    ~TciLink() override;

    bool Begin() override;
    OpenState Progress() override;
    void Close() override;
    bool IsOpen() const override;
    void RequestLevel(int receiver) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;
    bool Lost() override;
    int ArrivalDescriptor() const override { return FInput.Descriptor(); }
    void SetReadingInterval(int milliseconds) override;

    // The console's device name from its greeting; empty before ready.
    std::string Device() const;

    // The push interval TCI allows, for a reading interval.
    static int PushIntervalMs(int readingMs);

    static constexpr std::chrono::seconds kReadyWait{5};
    static constexpr std::chrono::milliseconds kPushWait{1000};
    // No level pushed or answered this long after ready: said once.
    static constexpr std::chrono::seconds kLevelWait{3};

    // What the link's thread owns (TciLink.cpp).
    struct Session;

private:
    using Clock = std::chrono::steady_clock;

    void Send(std::string text);

    const std::string FHost;
    const unsigned FPort;
    int FReadingMs = 40;
    PushedInput FInput;
    std::unique_ptr<Session> FSession;
    Clock::time_point FBegun;
    // Since ready: whether the console is asked for each level, and whether
    // its silence was told.
    bool FAsking = false;
    bool FSilenceTold = false;
};
