#pragma once

#include <cstdint>

// The mirrored members of a Windows device-control block: the line settings
// as the program reads and changes them, translated to termios by the port.
struct DcbMirror {
    uint32_t DCBlength = 0;
    uint32_t BaudRate = 0;
    uint32_t Flags = 0;
    uint16_t wReserved = 0;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    uint8_t ByteSize = 0;
    uint8_t Parity = 0;
    uint8_t StopBits = 0;
    uint16_t wReserved1 = 0;
};
