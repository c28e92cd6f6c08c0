#pragma once

#include "link/DcbMirror.h"

#include <cstdint>
#include <termios.h>

// Pure translations between termios and the DCB mirror of TPortaSeriale, kept
// apart from the device so that they can be checked without a port.

// Bits of the DCB's Flags word.
namespace DcbFlag {
inline constexpr uint32_t fBinary = 0x0001;
inline constexpr uint32_t fParity = 0x0002;
inline constexpr uint32_t fOutxCtsFlow = 0x0004;
inline constexpr uint32_t fOutxDsrFlow = 0x0008;
inline constexpr uint32_t fDtrControlMask = 0x0030; // two bits, DTR_CONTROL_*
inline constexpr uint32_t fOutX = 0x0100;
inline constexpr uint32_t fInX = 0x0200;
inline constexpr uint32_t fRtsControlMask = 0x3000; // two bits, RTS_CONTROL_*
inline constexpr int fDtrControlShift = 4;
inline constexpr int fRtsControlShift = 12;
} // namespace DcbFlag

inline constexpr uint32_t DTR_CONTROL_ENABLE = 1;
inline constexpr uint32_t RTS_CONTROL_ENABLE = 1;
inline constexpr uint32_t RTS_CONTROL_HANDSHAKE = 2;

inline constexpr uint8_t NOPARITY = 0;
inline constexpr uint8_t ODDPARITY = 1;
inline constexpr uint8_t EVENPARITY = 2;
inline constexpr uint8_t MARKPARITY = 3;
inline constexpr uint8_t SPACEPARITY = 4;

inline constexpr uint8_t ONESTOPBIT = 0;
inline constexpr uint8_t ONE5STOPBITS = 1;
inline constexpr uint8_t TWOSTOPBITS = 2;

// The size of a Windows DCB, reported as DCBlength.
inline constexpr uint32_t kDcbSize = 28;

// Puts a tty in the state of a Windows port: no echo, no line editing, no
// signal characters, no translation of CR/NL, no software flow control, 8 bits,
// receiver on, modem lines ignored, and reads that never wait (VMIN = VTIME = 0).
// Speed, parity, stop bits and hardware flow control stay as they are.
void ApplyRawMode(termios* t);

// True when t has the line discipline's part of ApplyRawMode: no input or
// output processing, no line editing or echo, reads that never wait. Unlike
// the control flags, which a driver may adjust, the tty layer keeps these as
// they were set.
bool InRawMode(const termios& t);

// Fills the mirror from termios. Members without a termios counterpart get the
// values a Windows driver typically reports (DCBlength 28, reserved 0, limits 0).
void TermiosToDcb(const termios& t, DcbMirror* dcb);

// Writes the mirror into termios. Gives false, leaving t untouched, when the
// mirror asks for something the tty cannot do (unknown speed, character size
// outside 5..8, unknown parity or stop-bit code).
bool DcbToTermios(const DcbMirror& dcb, termios* t);

// The termios speed constant for a line speed in bit/s, or B0 when there is none.
speed_t SpeedFromBaud(uint32_t baud);
// The line speed in bit/s of a termios speed constant, or 0 when unknown.
uint32_t BaudFromSpeed(speed_t speed);
