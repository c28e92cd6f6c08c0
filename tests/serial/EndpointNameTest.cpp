// Which link a port name asks for. Serial names keep their meaning: every row
// that was a device name before network names existed must still be Serial.
#include "link/EndpointName.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct NameCase {
    const char* name;
    EndpointKind kind;
    const char* host; // for the network kinds
    unsigned port;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << '"' << c.name << '"';
}

constexpr auto S = EndpointKind::Serial;
constexpr auto T = EndpointKind::Tcp;
constexpr auto R = EndpointKind::Rigctld;
constexpr auto G = EndpointKind::Gqrx;
constexpr auto C = EndpointKind::Tci;
constexpr auto M = EndpointKind::Mqtt;
constexpr auto X = EndpointKind::Invalid;

class EndpointNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EndpointNames, ParseAsExpected) {
    const NameCase& c = GetParam();
    const Endpoint e = ParseEndpointName(c.name);
    EXPECT_EQ(e.kind, c.kind);
    if (c.kind == T || c.kind == R || c.kind == G || c.kind == C) {
        EXPECT_EQ(e.host, c.host);
        EXPECT_EQ(e.port, c.port);
    }
    EXPECT_EQ(e.problem.empty(), c.kind != X) << e.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndpointNames,
    ::testing::Values(
        // Serial, as before: paths, COMn, bare names under /dev.
        NameCase{"", S, "", 0}, NameCase{"COM1", S, "", 0}, NameCase{"com11", S, "", 0},
        NameCase{"COM1:", S, "", 0}, NameCase{"ttyUSB0", S, "", 0}, NameCase{"pts/4", S, "", 0},
        NameCase{"/dev/ttyS0", S, "", 0}, NameCase{"/tmp/a:13013", S, "", 0},
        NameCase{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", S, "", 0},
        NameCase{"serial/by-path/pci-0000:00:14.0-usb-0:1", S, "", 0},
        NameCase{"dev:x:1", S, "", 0}, NameCase{":13013", S, "", 0},
        NameCase{"host:port", S, "", 0}, NameCase{"rigctld", S, "", 0},
        // TCP.
        NameCase{"127.0.0.1:13013", T, "127.0.0.1", 13013},
        NameCase{"localhost:19090", T, "localhost", 19090},
        NameCase{"[::1]:13013", T, "::1", 13013}, NameCase{"radio.lan:1", T, "radio.lan", 1},
        NameCase{"h:65535", T, "h", 65535}, NameCase{"h:00080", T, "h", 80},
        // rigctld, the port 4532 unless given; the prefix in any case.
        NameCase{"rigctld:localhost", R, "localhost", 4532},
        NameCase{"rigctld:127.0.0.1:4599", R, "127.0.0.1", 4599},
        NameCase{"RigCtlD:shack:4533", R, "shack", 4533}, NameCase{"rigctld:[::1]", R, "::1", 4532},
        NameCase{"rigctld:[::1]:4000", R, "::1", 4000},
        // gqrx, the port 7356 unless given.
        NameCase{"gqrx:localhost", G, "localhost", 7356},
        NameCase{"gqrx:127.0.0.1:7357", G, "127.0.0.1", 7357},
        NameCase{"GQRX:sdr.lan", G, "sdr.lan", 7356}, NameCase{"gqrx:[::1]:7356", G, "::1", 7356},
        NameCase{"gqrx", S, "", 0},
        // A console's TCI server, the port 40001 unless given.
        NameCase{"tci:localhost", C, "localhost", 40001},
        NameCase{"TCI:192.168.1.20:50001", C, "192.168.1.20", 50001},
        NameCase{"tci:[::1]", C, "::1", 40001}, NameCase{"tci:", X, "", 0},
        NameCase{"tci:h:0", X, "", 0},
        // A broker's URL: the MQTT link reads it.
        NameCase{"mqtt://localhost/shack", M, "", 0},
        NameCase{"MQTTS://user@broker.lan:8883/shack", M, "", 0},
        // Network names that cannot work, with a reason instead of a device.
        NameCase{"h:0", X, "", 0}, NameCase{"h:65536", X, "", 0}, NameCase{"h:123456", X, "", 0},
        NameCase{"::1:13013", X, "", 0}, NameCase{"[::1]", X, "", 0},
        NameCase{"[::1]13013", X, "", 0}, NameCase{"[::1:13013", X, "", 0},
        NameCase{"[]:13013", X, "", 0}, NameCase{"rigctld:", X, "", 0},
        NameCase{"rigctld::4532", X, "", 0}, NameCase{"rigctld:h:", X, "", 0},
        NameCase{"rigctld:h:x", X, "", 0}, NameCase{"rigctld:::1", X, "", 0},
        NameCase{"rigctld:/dev/ttyUSB0", X, "", 0}, NameCase{"gqrx:", X, "", 0},
        NameCase{"gqrx:h:0", X, "", 0}, NameCase{"gqrx:h:x", X, "", 0},
        // A port alone is no host (it would be read as a numeric address).
        NameCase{"gqrx:7356", X, "", 0}, NameCase{"rigctld:4532", X, "", 0}));

TEST(EndpointLabel, BracketsOnlyIpv6Addresses) {
    EXPECT_EQ(EndpointLabel("127.0.0.1", 13013), "127.0.0.1:13013");
    EXPECT_EQ(EndpointLabel("localhost", 4532), "localhost:4532");
    EXPECT_EQ(EndpointLabel("::1", 13013), "[::1]:13013");
}

} // namespace
