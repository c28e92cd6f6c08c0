// Which link a port name makes: the kind, the name it keeps, and for a name
// that can be no port, the reason every open gives.
#include "link/CatLink.h"
#include "link/GqrxLink.h"
#include "link/PortaSeriale.h"
#include "link/RigctldLink.h"
#include "link/SerialLink.h"
#include "link/TcpCatLink.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The kind each table row expects; Unusable stands for a made link that is none of the four
// concrete link classes.
enum class Kind { Serial, Tcp, Rigctld, Gqrx, Unusable };

// One table row: a port name, the kind of link it should make, and for an Unusable row the exact
// text every open must give (empty otherwise).
struct MadeCase {
    const char* name;
    Kind kind;
    const char* problem; // Unusable: what Begin says
};

// Lets gtest print a row as its quoted name, so a failing case shows which name it was.
std::ostream& operator<<(std::ostream& out, const MadeCase& c) {
    return out << '"' << c.name << '"';
}

// Finds the kind by trying each concrete class with dynamic_cast; a link that matches none of them
// counts as Unusable.
Kind KindOf(const CatLink& link) {
    if (dynamic_cast<const SerialLink*>(&link))
        return Kind::Serial;
    if (dynamic_cast<const TcpCatLink*>(&link))
        return Kind::Tcp;
    if (dynamic_cast<const RigctldLink*>(&link))
        return Kind::Rigctld;
    if (dynamic_cast<const GqrxLink*>(&link))
        return Kind::Gqrx;
    return Kind::Unusable;
}

class MadeLinks : public ::testing::TestWithParam<MadeCase> {};

// For each row, MakeCatLink must return a link that keeps the name unchanged, starts closed and
// has no error yet. OverNetwork must be true for every kind but Serial, unusable names included.
TEST_P(MadeLinks, HaveTheKindOfTheName) {
    const MadeCase& c = GetParam();
    TPortaSeriale port;
    const auto link = MakeCatLink(c.name, port);
    ASSERT_TRUE(link);
    EXPECT_EQ(KindOf(*link), c.kind);
    EXPECT_EQ(link->Name(), c.name);
    EXPECT_EQ(link->OverNetwork(), c.kind != Kind::Serial);
    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(link->Error(), LinkError::None);
    if (c.kind != Kind::Unusable)
        return;
    // Every open fails at once with the reason, and nothing is opened.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Begin is tried twice, and the second try must fail with the same reason.
        EXPECT_FALSE(link->Begin());
        EXPECT_EQ(link->Error(), LinkError::BadName);
        EXPECT_EQ(link->ErrorText(), c.problem);
        EXPECT_EQ(link->Progress(), OpenState::Failed);
        EXPECT_FALSE(link->IsOpen());
    }
}

// One-letter aliases keep each table row short.
constexpr auto S = Kind::Serial;
constexpr auto T = Kind::Tcp;
constexpr auto R = Kind::Rigctld;
constexpr auto G = Kind::Gqrx;
constexpr auto X = Kind::Unusable;

// In the rigctld row "rigctld:h:x", the problem text quotes only the part after the prefix, "h:x",
// and its example uses the rigctld port 4532.
INSTANTIATE_TEST_SUITE_P(
    Table, MadeLinks,
    ::testing::Values(
        MadeCase{"/dev/ttyUSB0", S, ""}, MadeCase{"COM3", S, ""}, MadeCase{"pts/4", S, ""},
        MadeCase{"/dev/serial/by-id/usb-x:1", S, ""}, MadeCase{"usb/x:1", S, ""},
        MadeCase{"127.0.0.1:13013", T, ""}, MadeCase{"localhost:19090", T, ""},
        MadeCase{"[::1]:13013", T, ""}, MadeCase{"rigctld:localhost", R, ""},
        MadeCase{"rigctld:127.0.0.1:4599", R, ""}, MadeCase{"RIGCTLD:[::1]", R, ""},
        MadeCase{"gqrx:localhost", G, ""}, MadeCase{"gqrx:127.0.0.1:7356", G, ""},
        MadeCase{"127.0.0.1:70000", X,
                 "The network port in \"127.0.0.1:70000\" must be a number from 1 to 65535, as "
                 "in 127.0.0.1:13013."},
        MadeCase{"rigctld:", X, "No host was given: write it as in rigctld:localhost:4532."},
        MadeCase{"rigctld:h:x", X,
                 "The network port in \"h:x\" must be a number from 1 to 65535, as in "
                 "rigctld:localhost:4532."},
        MadeCase{"gqrx:7356", X,
                 "\"7356\" is a port number, not a host: write it as in gqrx:localhost:7356."},
        MadeCase{"::1:13013", X, "Write an IPv6 address in brackets, as in [::1]:13013."},
        MadeCase{"[::1:13013", X, "The address in \"[::1:13013\" lacks its closing \"]\"."}));

} // namespace
