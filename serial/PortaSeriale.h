#pragma once

#include "serial/OpenState.h"

#include "serial/DcbMirror.h"
#include "serial/RigctldLink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Endpoint;
class HostLookup;
class TcpAttempt;

// The operating system's handle of an open port, held by the caller. Here it
// is a file descriptor: of a tty, or of a TCP socket for a network name.
using PortHandle = int;
inline constexpr PortHandle INVALID_HANDLE_VALUE = -1;

// The program's only access to serial ports. The object keeps no handle: Open
// gives it to the caller and every other operation takes it back. Failures are
// reported through results only (false, empty text, a byte with got false);
// a failed Open also leaves its reason in OpenFailure.
// Operations on INVALID_HANDLE_VALUE call nothing and give a neutral result.
// The line settings live in the inherited DcbMirror fields (BaudRate,
// ByteSize, Parity, StopBits, Flags, ...), read by GetState and written by
// SetState.
//
// A port name of the form HOST:PORT or rigctld:HOST[:PORT] (EndpointName.h
// says which names are which) opens a TCP connection instead, behind the same
// handle, so polling and the port check work on it unchanged:
// - HOST:PORT carries the same bytes as a serial line.
// - rigctld:... speaks Hamlib's rigctld protocol; the object turns the
//   meter's ZZSM0;, ZZSM1; and ZZMD; into rigctld queries and the answers
//   into the console's replies (RigctldLink.h).
// Line settings do not apply to a network link and are no error there:
// SetState and SetBuffers succeed, GetState leaves the mirror as it was,
// PurgeOutput does nothing.
class TPortaSeriale : public DcbMirror {
public:
    // Lists the machine's serial ports into Ports, sorted by SortPorts.
    TPortaSeriale();
    ~TPortaSeriale();
    TPortaSeriale(const TPortaSeriale&) = delete;
    TPortaSeriale& operator=(const TPortaSeriale&) = delete;

    std::vector<std::string> Ports;

    // Opens the port exclusively for reading and writing, in raw mode; fails,
    // with nothing left open, when raw mode does not take.
    // "COMn" names /dev/ttyS(n-1); a name beginning with "/" is a device
    // path; any other serial name is taken under /dev/.
    // A network name connects without blocking, within about a second, and
    // fails when refused, not found or not answered in that time.
    bool Open(const std::string& name, PortHandle& handle);
    // Why the last Open failed, as one English sentence for the user ("The
    // port is in use by another program.", "Connection refused by
    // 127.0.0.1:13013: no program listens on that port.", "Host not found:
    // NAME.", "No answer from HOST:PORT within a second."); empty after a
    // successful Open.
    const std::string& OpenFailure() const { return FOpenFailure; }

    // An open that never waits, for attempts made while the window must go
    // on. A serial name opens as with Open. A network name gives its handle
    // at once with the connection under way (OpenProgress tells when it is
    // made); a numeric address needs no lookup, while a host name is looked
    // up aside: a call starts the lookup and, unless it has already ended,
    // fails ("Still looking up NAME."); a later call takes its result. Fails
    // at once, with its reason in OpenFailure, when the name cannot work or
    // every address refused.
    bool BeginOpen(const std::string& name, PortHandle& handle);
    // Without waiting: Connected once the handle serves as one from Open
    // (always so for a serial handle), Pending while the connection is under
    // way, Failed (and its reason in OpenFailure) when it was refused or
    // cannot be made, or for INVALID_HANDLE_VALUE. A pending or failed handle
    // serves only for OpenProgress and Close; how long to wait for an answer
    // is the caller's choice.
    OpenState OpenProgress(PortHandle handle);
    // Drops the output not yet sent, then closes: never waits for a stalled
    // line to drain.
    void Close(PortHandle handle);
    void PurgeOutput(PortHandle handle);
    void GetState(PortHandle handle);
    bool SetState(PortHandle handle);
    bool SetBuffers(PortHandle handle, uint32_t inputSize, uint32_t outputSize);
    // Sends the low 8 bits of each UTF-16 code unit.
    void WriteText(PortHandle handle, std::u16string_view text);
    // Gives the waiting bytes, one character (0 to 255) per byte.
    void ReadText(PortHandle handle, std::u16string& text);
    uint8_t ReadByte(PortHandle handle, bool& got);
    uint32_t ClearErrors(PortHandle handle);

    // Whether the other end of handle is gone for good, so that nothing more
    // will ever come and the handle is worth only a Close (and a new Open of
    // the same name, once the other end is back):
    // - a tty: the device hung up (POLLHUP or POLLERR: the pty's other side
    //   closed, the USB adapter unplugged), or the handle is no open file;
    // - a network link: the peer closed the connection or reset it (a read
    //   that gave end of file or an error, or POLLRDHUP, POLLHUP, POLLERR).
    // Reads on a lost link give nothing, as on a hung-up tty, and writes are
    // dropped without a signal. Bytes that came before the loss can still be
    // read. Never blocks; false for INVALID_HANDLE_VALUE and for a link that
    // is merely silent.
    bool LinkLost(PortHandle handle);

    // Alphabetical, case-insensitive, then by length: COM3 before COM10.
    static void SortPorts(std::vector<std::string>& ports);

    // Discovery as the default constructor does it, but with the kernel's
    // device tree under sysRoot (instead of /sys) and device nodes under
    // devRoot (instead of /dev); port names then map under devRoot. For tests.
    TPortaSeriale(const std::string& sysRoot, const std::string& devRoot);

private:
    // What the object knows of a handle that is a network link; serial
    // handles have no entry. Open adds the entry, Close removes it.
    struct NetworkLink {
        bool rigctld = false;
        bool peerGone = false; // a read saw end of file or a reset
        RigctldLink translator;
        std::shared_ptr<TcpAttempt> connecting; // while BeginOpen's connect is under way
    };

    std::string FDevRoot;
    std::string FOpenFailure;
    std::map<PortHandle, NetworkLink> FNetworkLinks;
    // BeginOpen's lookup of a host name, and the HOST:PORT it is for.
    std::shared_ptr<HostLookup> FLookup;
    std::string FLookupFor;

    NetworkLink* Network(PortHandle handle);
    bool OpenNetwork(const Endpoint& endpoint, PortHandle& handle);
    bool BeginNetwork(const Endpoint& endpoint, PortHandle& handle);
    // One non-blocking read into the shared buffer; notes a gone peer.
    size_t Receive(PortHandle handle, NetworkLink& link, size_t most);

    void DiscoverPorts(const std::string& sysRoot);
    void ReadSystemPorts(const std::string& sysRoot);
    void ProbeDefaultConfig(const std::string& sysRoot);
    void ProbeOpen();
    std::string DevicePath(const std::string& name) const;
};
