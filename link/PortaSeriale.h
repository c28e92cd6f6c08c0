#pragma once

#include "link/CatLink.h"
#include "link/DcbMirror.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The operating system's handle of an open port, held by the caller: a file
// descriptor of a tty.
inline constexpr PortHandle INVALID_HANDLE_VALUE = -1;

// The program's only access to serial ports. The object keeps no handle: Open
// gives it to the caller and every other operation takes it back. Failures are
// reported through results only (false, empty text, a byte with got false);
// a failed Open also leaves its reason in OpenError and OpenFailure.
// Operations on INVALID_HANDLE_VALUE call nothing and give a neutral result.
// The line settings live in the inherited DcbMirror fields (BaudRate,
// ByteSize, Parity, StopBits, Flags, ...), read by GetState and written by
// SetState.
// Network port names are no business of this object: they make links of
// their own (CatLink.h).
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
    // path; any other name is taken under /dev/.
    bool Open(const std::string& name, PortHandle& handle);
    // Why the last Open failed, as a code and one English sentence for the
    // user ("The port is in use by another program."); None and empty after
    // a successful Open.
    LinkError OpenError() const { return FOpenError; }
    const std::string& OpenFailure() const { return FOpenFailure; }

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

    // Whether the device behind handle is gone for good, so that nothing more
    // will ever come and the handle is worth only a Close (and a new Open of
    // the same name, once the device is back): it hung up (POLLHUP or
    // POLLERR: the pty's other side closed, the USB adapter unplugged), or
    // the handle is no open file. Bytes that came before can still be read.
    // Never blocks; false for INVALID_HANDLE_VALUE and for a silent line.
    bool LinkLost(PortHandle handle);

    // Alphabetical, case-insensitive, then by length: COM3 before COM10.
    static void SortPorts(std::vector<std::string>& ports);

    // Discovery as the default constructor does it, but with the kernel's
    // device tree under sysRoot (instead of /sys) and device nodes under
    // devRoot (instead of /dev); port names then map under devRoot. For tests.
    TPortaSeriale(const std::string& sysRoot, const std::string& devRoot);

private:
    std::string FDevRoot;
    LinkError FOpenError = LinkError::None;
    std::string FOpenFailure;

    void DiscoverPorts(const std::string& sysRoot);
    void ReadSystemPorts(const std::string& sysRoot);
    void ProbeDefaultConfig(const std::string& sysRoot);
    void ProbeOpen();
    std::string DevicePath(const std::string& name) const;
};
