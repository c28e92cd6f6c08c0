#pragma once

#include "link/OpenState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPortaSeriale;
using PortHandle = int;

// What went wrong with a link, as a code for the program and a sentence for
// the user: why an open failed (the second line of the open error box), or
// what the other end did while the link ran.
enum class LinkError {
    None,
    BadName,      // the port name cannot name a port or host
    NoDevice,     // no such device, or no access to it
    InUse,        // another program holds the port
    NotSerial,    // the device is no serial port
    LineSettings, // raw mode or the line settings did not take
    HostNotFound, // the host name is not known
    Refused,      // nothing listens on that network port
    NoAnswer,     // the host (or the name service) did not answer in time
    Network,      // any other network failure
    // Found while the link runs:
    NotAllowed,   // the other end turns this computer away
    LevelRefused, // the other end answers the level request with an error
};

// One level a link read, and when it was measured: the time of the request
// it answers where the link knows it, else of its arrival.
struct LinkLevel {
    double dbm = 0;     // dBm; gqrx's dBFS, which the calibration makes dBm of
    int64_t unixMs = 0; // milliseconds since 1970 (UTC)

    bool operator==(const LinkLevel& other) const {
        return dbm == other.dbm && unixMs == other.unixMs;
    }
};

// What one read of a link brought. Every kind of link hands over the same:
// levels, answers to the check, and what went wrong while it ran.
struct LinkInput {
    // Levels in the order they came.
    std::vector<LinkLevel> levels;
    // Answers to RequestCheck that show the other end understands us, and
    // the last answer that shows something is wrong ("Reply Error: $00",
    // "rigctld answered RPRT -11 to f."): empty when none came.
    int checkAnswers = 0;
    std::string checkRefusal;
    // What the other end said of itself with its last answer (the device
    // name a TCI console greets with): empty when it says nothing.
    std::string checkAbout;
    // The last error found while running, as Error() and ErrorText() give
    // an open's: None and empty when the read found none.
    LinkError error = LinkError::None;
    std::string errorText;
};

// The meter's source of levels: one port name, opened, asked and read.
// Polling and the port check talk only to this; each kind of link owns its
// descriptor and speaks its own protocol. Nothing here waits: an open is
// begun and then looked at, and reads take what has arrived.
class CatLink {
public:
    virtual ~CatLink() = default;

    // The port name the link is for.
    const std::string& Name() const { return FName; }

    // Begins opening, with whatever line settings the kind needs. False when
    // it failed at once (Error tells why); true when it is open or under way
    // (Progress tells which). A link that is open or opening is closed
    // first. True with Error() LineSettings: open, but the port kept its own
    // line settings.
    virtual bool Begin() = 0;
    // Connected, Pending, or Failed (Error tells why; the link is then
    // closed). Never waits; a connect not answered in time, or a host name
    // lookup the name service does not answer in a few seconds, fails with
    // NoAnswer.
    virtual OpenState Progress() = 0;
    // Closes whatever is open or opening; nothing is sent after it.
    virtual void Close() = 0;
    // Open or opening: not closed since the last Begin that did not fail.
    virtual bool IsOpen() const = 0;

    // Asks for the S-meter level of receiver 1 or 2.
    virtual void RequestLevel(int receiver) = 0;
    // Asks the other end a question it always answers, to check that it
    // does; the answers come as checkAnswers (or checkRefusal).
    virtual void RequestCheck() = 0;
    // One read of what has arrived, appended to input.
    virtual void Read(LinkInput& input) = 0;
    // Whether the other end has gone for good: the link is worth only a
    // Close and a new Begin. What came before can still be read.
    virtual bool Lost() = 0;

    LinkError Error() const { return FError; }
    const std::string& ErrorText() const { return FErrorText; }
    // A network link reaches its other end over TCP (the open error box says
    // connect, not open).
    virtual bool OverNetwork() const { return true; }
    // The user starts again (Synch, the port check): a link that gave its
    // other end up to another program may take it again.
    virtual void Renew() {}
    // A link whose other end sends levels by itself gives a descriptor that
    // becomes readable when input waits, so that the meter reads it on
    // arrival rather than at its next tick; Read makes it quiet again. The
    // same descriptor for the link's whole life; -1 for a link that is only
    // read at the ticks.
    virtual int ArrivalDescriptor() const { return -1; }
    // The meter's reading interval (a level request every so many
    // milliseconds), told before each open: a link whose other end pushes
    // levels asks for them at that pace.
    virtual void SetReadingInterval(int /*milliseconds*/) {}

protected:
    explicit CatLink(std::string name) : FName(std::move(name)) {}
    void Fail(LinkError code, std::string text) {
        FError = code;
        FErrorText = std::move(text);
    }
    void ClearError() { Fail(LinkError::None, {}); }

private:
    std::string FName;
    LinkError FError = LinkError::None;
    std::string FErrorText;
};

// Milliseconds since 1970 (UTC) now: the time a link gives a level.
int64_t LinkClockMs();

// The link for a port name: a serial device through port (the meter's port
// object), or a network link of the name's kind.
std::unique_ptr<CatLink> MakeCatLink(const std::string& name, TPortaSeriale& port);
