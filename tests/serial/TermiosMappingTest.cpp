// The pure translations between the DCB mirror and termios.
#include "link/TermiosMapping.h"

#include <gtest/gtest.h>

namespace {

termios Neutral() {
    termios t{};
    t.c_cflag = CS8 | CREAD | CLOCAL;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    return t;
}

DcbMirror Line(uint32_t baud, uint8_t size, uint8_t parity, uint8_t stop, uint32_t flags = 0) {
    DcbMirror d;
    d.BaudRate = baud;
    d.ByteSize = size;
    d.Parity = parity;
    d.StopBits = stop;
    d.Flags = flags;
    return d;
}

// The RTS control mode is a field inside Flags, so the handshake value is shifted to its place in
// the field rather than used as a single bit.
constexpr uint32_t kRtsHandshake = RTS_CONTROL_HANDSHAKE << DcbFlag::fRtsControlShift;

// Each case fills a DcbMirror, writes it into a termios and reads it back, so the two translations
// are checked against each other. Mark parity maps to PARENB|PARODD|CMSPAR and space parity to
// PARENB|CMSPAR. At 300 baud, 1.5 stop bits with 5 data bits map to CSTOPB and come back as
// ONE5STOPBITS.
TEST(TermiosMapping, LineFormatToTermios) {
    struct Case {
        DcbMirror dcb;
        speed_t speed;
        tcflag_t cflag; // the bits of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
    };
    const Case cases[] = {
        {Line(19200, 8, NOPARITY, ONESTOPBIT), B19200, CS8},
        {Line(9600, 7, EVENPARITY, ONESTOPBIT), B9600, CS7 | PARENB},
        {Line(115200, 7, ODDPARITY, TWOSTOPBITS), B115200, CS7 | PARENB | PARODD | CSTOPB},
        {Line(4800, 8, MARKPARITY, ONESTOPBIT), B4800, CS8 | PARENB | PARODD | CMSPAR},
        {Line(1200, 6, SPACEPARITY, ONESTOPBIT), B1200, CS6 | PARENB | CMSPAR},
        {Line(300, 5, NOPARITY, ONE5STOPBITS), B300, CS5 | CSTOPB},
    };
    // Only the format bits are compared, so the CREAD and CLOCAL that Neutral sets do not disturb
    // the match.
    const tcflag_t format = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    for (const Case& c : cases) {
        termios t = Neutral();
        // With these bits set beforehand, a case that expects them clear, such as plain CS8 at
        // 19200, shows that DcbToTermios clears them.
        t.c_cflag |= PARENB | PARODD | CSTOPB; // must be replaced, not merged
        ASSERT_TRUE(DcbToTermios(c.dcb, &t)) << c.dcb.BaudRate;
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.dcb.BaudRate;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.dcb.BaudRate;
        EXPECT_EQ(t.c_cflag & format, c.cflag) << c.dcb.BaudRate;
        EXPECT_TRUE(t.c_cflag & CREAD) << c.dcb.BaudRate; // other bits kept

        // The read-back must give every field of the case again, including ONE5STOPBITS for the
        // 5-bit case.
        DcbMirror back;
        TermiosToDcb(t, &back);
        EXPECT_EQ(back.BaudRate, c.dcb.BaudRate);
        EXPECT_EQ(back.ByteSize, c.dcb.ByteSize);
        EXPECT_EQ(back.Parity, c.dcb.Parity);
        EXPECT_EQ(back.StopBits, c.dcb.StopBits);
    }
}

// Refused cases: a baud with no tty speed (12345 or 0), a size outside 5 to 8, parity 5, stop
// value 3, and 1.5 stop bits with 8 data bits.
TEST(TermiosMapping, RefusesWhatATtyCannotDoAndLeavesTermiosAlone) {
    const DcbMirror refused[] = {
        Line(12345, 8, NOPARITY, ONESTOPBIT),   Line(0, 8, NOPARITY, ONESTOPBIT),
        Line(19200, 4, NOPARITY, ONESTOPBIT),   Line(19200, 9, NOPARITY, ONESTOPBIT),
        Line(19200, 8, 5, ONESTOPBIT),          Line(19200, 8, NOPARITY, 3),
        Line(19200, 8, NOPARITY, ONE5STOPBITS),
    };
    for (const DcbMirror& d : refused) {
        termios t = Neutral();
        // The copy shows that a refusal leaves both the flags and the speed as they were.
        const termios before = t;
        EXPECT_FALSE(DcbToTermios(d, &t));
        EXPECT_EQ(t.c_cflag, before.c_cflag);
        EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
    }
}

// CTS output flow and the RTS handshake both give CRTSCTS. fOutX gives IXON, fInX gives IXOFF and
// fParity gives INPCK.
TEST(TermiosMapping, FlowControlFlags) {
    struct Case {
        uint32_t flags;
        bool crtscts, ixon, ixoff, inpck;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {DcbFlag::fOutxCtsFlow, true, false, false, false},
        {kRtsHandshake, true, false, false, false},
        {DcbFlag::fOutX, false, true, false, false},
        {DcbFlag::fInX, false, false, true, false},
        {DcbFlag::fParity | DcbFlag::fOutX | DcbFlag::fInX, false, true, true, true},
    };
    for (const Case& c : cases) {
        termios t = Neutral();
        // All four flags start set, so each false in a case shows that DcbToTermios clears that
        // flag.
        t.c_cflag |= CRTSCTS;
        t.c_iflag |= IXON | IXOFF | INPCK;
        ASSERT_TRUE(DcbToTermios(Line(19200, 8, NOPARITY, ONESTOPBIT, c.flags), &t));
        EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.crtscts) << c.flags;
        EXPECT_EQ(bool(t.c_iflag & IXON), c.ixon) << c.flags;
        EXPECT_EQ(bool(t.c_iflag & IXOFF), c.ixoff) << c.flags;
        EXPECT_EQ(bool(t.c_iflag & INPCK), c.inpck) << c.flags;
    }
}

// Every mix of these termios flags is read into a DcbMirror and written to a fresh Neutral
// termios, and the result must match c_cflag and c_iflag bit for bit. TermiosToDcb always sets
// fBinary.
TEST(TermiosMapping, FlagsReadBackAndWrittenAgainChangeNothing) {
    const tcflag_t cflags[] = {0, CRTSCTS};
    const tcflag_t iflags[] = {0, IXON, IXOFF, IXON | IXOFF | INPCK};
    for (tcflag_t c : cflags) {
        for (tcflag_t i : iflags) {
            termios t = Neutral();
            t.c_cflag |= c;
            t.c_iflag |= i;
            DcbMirror d;
            TermiosToDcb(t, &d);
            EXPECT_TRUE(d.Flags & DcbFlag::fBinary);
            termios again = Neutral();
            ASSERT_TRUE(DcbToTermios(d, &again));
            EXPECT_EQ(again.c_cflag, t.c_cflag);
            EXPECT_EQ(again.c_iflag, t.c_iflag);
        }
    }
}

// Every input, output and local processing flag is set, and VMIN and VTIME are nonzero, so that
// each one ApplyRawMode clears is seen.
TEST(TermiosMapping, RawModeKeepsTheLineFormat) {
    termios t{};
    t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | BRKINT | INPCK;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    t.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS;
    cfsetospeed(&t, B19200);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;

    // Parity, stop bits, CRTSCTS, INPCK and the speed stay. The size is forced from CS7 to CS8,
    // and VMIN and VTIME of 0 make a read return at once.
    ApplyRawMode(&t);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | BRKINT), 0u);
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL),
              static_cast<tcflag_t>(PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

// Open reads the settings back and refuses the port unless this holds; any
// one setting the tty kept from before is enough to hold replies back or
// mangle them.
TEST(TermiosMapping, RawModeIsRecognisedOnlyWhenComplete) {
    // CRTSCTS and PARENB stay set through ApplyRawMode, which shows that InRawMode ignores them.
    termios raw = Neutral();
    raw.c_lflag = ICANON | ECHO;
    raw.c_cflag |= CRTSCTS | PARENB;
    EXPECT_FALSE(InRawMode(raw));
    ApplyRawMode(&raw);
    EXPECT_TRUE(InRawMode(raw)); // the control flags do not count

    struct Case {
        tcflag_t termios::*field;
        tcflag_t flag;
    };
    const Case kept[] = {
        {&termios::c_lflag, ICANON}, {&termios::c_lflag, ECHO}, {&termios::c_lflag, ISIG},
        {&termios::c_iflag, ICRNL},  {&termios::c_iflag, IXON}, {&termios::c_iflag, ISTRIP},
        {&termios::c_oflag, OPOST},
    };
    // Each of these flags alone, added back to a raw termios, makes InRawMode false.
    for (const Case& c : kept) {
        termios t = raw;
        t.*c.field |= c.flag;
        EXPECT_FALSE(InRawMode(t)) << c.flag;
    }
    // A VMIN or a VTIME of 1 on its own also makes InRawMode false.
    for (const int cc : {VMIN, VTIME}) {
        termios t = raw;
        t.c_cc[cc] = 1;
        EXPECT_FALSE(InRawMode(t)) << cc;
    }
}

} // namespace
