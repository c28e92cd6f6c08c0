#pragma once

#include "link/OpenState.h"

#include <memory>
#include <string>
#include <vector>

class TPortaSeriale;
using PortHandle = int;

// Why a link is not open, as a code for the program and a sentence for the
// user (the second line of the open error box).
enum class LinkError {
    None,
    BadName,      // the port name cannot name a port or host
    NoDevice,     // no such device, or no access to it
    InUse,        // another program holds the port
    NotSerial,    // the device is no serial port
    LineSettings, // raw mode did not take
    HostNotFound, // the host name is not known
    Refused,      // nothing listens on that network port
    NoAnswer,     // the host did not answer the connect in time
    Network,      // any other network failure
};

// What one read of a link brought.
struct LinkInput {
    // The console's text as it came (serial and TCP links): the meter picks
    // its replies out of it.
    std::u16string text;
    // Levels in dBm that the link read itself (links that do not speak the
    // console's commands), in the order they came.
    std::vector<double> levels;
    // Answers to RequestCheck from such links: how many, and the last error
    // answer, for the user (empty when none came).
    int checkAnswers = 0;
    std::string lastRefusal;
};

// The meter's source of levels: one port name, opened, asked and read.
// Polling and the port check talk only to this; each kind of link owns its
// descriptor (the serial link keeps the meter's port handle, for the port
// object's calls). Nothing here waits: an open is begun and then looked at,
// and reads take what has arrived.
class CatLink {
public:
    virtual ~CatLink() = default;

    // The port name the link is for.
    const std::string& Name() const { return FName; }

    // Begins opening. False when it failed at once (Error tells why); true
    // when it is open or under way (Progress tells which). A link that is
    // open or opening is closed first.
    virtual bool Begin() = 0;
    // Connected, Pending, or Failed (Error tells why; the link is then
    // closed). Never waits; an open not made within a second fails with
    // NoAnswer, or HostNotFound while the host name is still looked up.
    virtual OpenState Progress() = 0;
    // Ready for use: line settings 19200 8N1, queues of 2048 bytes, nothing
    // queued for sending. False when the port refuses the line settings.
    virtual bool Prepare() = 0;
    // Closes whatever is open or opening; nothing is sent after it.
    virtual void Close() = 0;

    // The request for the S-meter of a receiver: command is the console's
    // "ZZSM0" or "ZZSM1".
    virtual void RequestLevel(const std::u16string& command) = 0;
    // A query that the other end always answers, to check that it does: the
    // console's "ZZMD;".
    virtual void RequestCheck() = 0;
    // One read of what has arrived, appended to input.
    virtual void Read(LinkInput& input) = 0;
    // Whether the other end has gone for good: the link is worth only a
    // Close and a new Begin.
    virtual bool Lost() = 0;

    // Whether replies come as the console's text (the meter parses them) or
    // as levels (the link parses them).
    virtual bool SpeaksCat() const = 0;
    // The descriptor while open or opening, -1 otherwise.
    virtual PortHandle Handle() const = 0;

    LinkError Error() const { return FError; }
    const std::string& ErrorText() const { return FErrorText; }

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

// The link for a port name: a serial device through port and handle (the
// meter's port object and its handle field), or a network link of the
// name's kind.
std::unique_ptr<CatLink> MakeCatLink(const std::string& name, TPortaSeriale& port,
                                     PortHandle& handle);
