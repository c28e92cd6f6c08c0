/*
 * Translates between termios and the DCB mirror both ways, and puts a tty in raw mode or checks
 * that it is. The speed table kSpeeds serves both directions, so only its speeds survive a round
 * trip. DcbToTermios checks every value before it changes anything, and TermiosToDcb reads back
 * what DcbToTermios writes, including flow control and 1.5 stop bits.
 */
#include "link/TermiosMapping.h"

#include <iterator>

namespace {

// What raw mode clears: input translation and software flow control, and the
// line discipline's editing, echo and signal characters.
constexpr tcflag_t kCookedInput = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                  IXOFF | IXANY | IUCLC | IMAXBEL;
constexpr tcflag_t kLineEditing = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;

struct SpeedEntry {
    uint32_t baud;
    speed_t speed;
};

// A speed outside this table has no mapping: 14400 gives B0, so DcbToTermios refuses it, and an
// unlisted termios speed reads as BaudRate 0.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

// byteSize must be 5 to 8; note that CS5 is 0.
tcflag_t CharSizeFlag(uint8_t byteSize) {
    // Any size other than 5, 6 or 7 gives CS8; DcbToTermios checks the 5..8 range before calling
    // this.
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

uint8_t ByteSizeFromFlag(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

} // namespace

speed_t SpeedFromBaud(uint32_t baud) {
    for (const SpeedEntry& e : kSpeeds)
        if (e.baud == baud)
            return e.speed;
    return B0;
}

uint32_t BaudFromSpeed(speed_t speed) {
    for (const SpeedEntry& e : kSpeeds)
        if (e.speed == speed)
            return e.baud;
    return 0;
}

void ApplyRawMode(termios* t) {
    t->c_iflag &= ~kCookedInput;
    t->c_oflag &= ~OPOST;
    t->c_lflag &= ~kLineEditing;
    // The size field is cleared first, so that only CS8 remains of whatever size was set.
    t->c_cflag &= ~CSIZE;
    t->c_cflag |= CS8 | CREAD | CLOCAL;
    // With VMIN and VTIME both 0, a read returns at once with whatever bytes are there, possibly
    // none.
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
}

bool InRawMode(const termios& t) {
    // The control flags are not checked; only the parts the tty layer keeps as set.
    return !(t.c_iflag & kCookedInput) && !(t.c_oflag & OPOST) && !(t.c_lflag & kLineEditing) &&
           t.c_cc[VMIN] == 0 && t.c_cc[VTIME] == 0;
}

void TermiosToDcb(const termios& t, DcbMirror* dcb) {
    dcb->DCBlength = kDcbSize;
    // Only the output speed is read; DcbToTermios sets both speeds to the same value.
    dcb->BaudRate = BaudFromSpeed(cfgetospeed(&t));
    dcb->wReserved = 0;
    dcb->XonLim = 0;
    dcb->XoffLim = 0;
    dcb->wReserved1 = 0;
    dcb->ByteSize = ByteSizeFromFlag(t.c_cflag);

    // CMSPAR makes parity fixed: PARODD then means mark, and without it space.
    if (!(t.c_cflag & PARENB))
        dcb->Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
        dcb->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;

    if (!(t.c_cflag & CSTOPB))
        dcb->StopBits = ONESTOPBIT;
    else // a UART sends 1.5 stop bits where 2 are asked with 5 data bits
        dcb->StopBits = dcb->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;

    // fBinary and DTR enabled are always set; RTS is handshake under CRTSCTS, else enabled.
    uint32_t flags = DcbFlag::fBinary | (DTR_CONTROL_ENABLE << DcbFlag::fDtrControlShift);
    if (t.c_iflag & INPCK)
        flags |= DcbFlag::fParity;
    if (t.c_cflag & CRTSCTS)
        flags |= DcbFlag::fOutxCtsFlow | (RTS_CONTROL_HANDSHAKE << DcbFlag::fRtsControlShift);
    else
        flags |= RTS_CONTROL_ENABLE << DcbFlag::fRtsControlShift;
    if (t.c_iflag & IXON)
        flags |= DcbFlag::fOutX;
    if (t.c_iflag & IXOFF)
        flags |= DcbFlag::fInX;
    dcb->Flags = flags;
}

bool DcbToTermios(const DcbMirror& dcb, termios* t) {
    const speed_t speed = SpeedFromBaud(dcb.BaudRate);
    // Every check comes before the first change. For example, 9600 baud with 8 bits, no parity and
    // one stop bit passes, while ByteSize 9 fails.
    if (speed == B0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
        dcb.StopBits > TWOSTOPBITS)
        return false;
    // 1.5 stop bits exist only with 5 data bits, matching how TermiosToDcb reports CSTOPB.
    if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5)
        return false;

    termios n = *t;
    cfsetispeed(&n, speed);
    cfsetospeed(&n, speed);

    // Every bit set from the DCB below is cleared first, so no earlier parity, size or flow
    // setting remains.
    n.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    n.c_cflag |= CharSizeFlag(dcb.ByteSize);
    switch (dcb.Parity) {
    case ODDPARITY:
        n.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        n.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        n.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SPACEPARITY:
        n.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // Both 1.5 and 2 stop bits become CSTOPB; the byte size tells them apart on the way back.
    if (dcb.StopBits != ONESTOPBIT)
        n.c_cflag |= CSTOPB;

    const uint32_t rts = (dcb.Flags & DcbFlag::fRtsControlMask) >> DcbFlag::fRtsControlShift;
    // Either CTS output flow or RTS handshake turns on CRTSCTS, and TermiosToDcb sets both from
    // it.
    if ((dcb.Flags & DcbFlag::fOutxCtsFlow) || rts == RTS_CONTROL_HANDSHAKE)
        n.c_cflag |= CRTSCTS;

    // Only these three input flags come from the DCB; the other input flags stay as they were.
    n.c_iflag &= ~(INPCK | IXON | IXOFF);
    if (dcb.Flags & DcbFlag::fParity)
        n.c_iflag |= INPCK;
    if (dcb.Flags & DcbFlag::fOutX)
        n.c_iflag |= IXON;
    if (dcb.Flags & DcbFlag::fInX)
        n.c_iflag |= IXOFF;

    *t = n;
    return true;
}
