// Start, options, symlink and end of the simulator process.

#include "SimHarness.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private folder for links, removed with everything in it.
class TempDir {
public:
    // mkdtemp fills in the X's in place. On failure path_ stays empty, ok() is false and the
    // destructor removes nothing.
    TempDir() {
        char name[] = "/tmp/vr-sim-test-XXXXXX";
        if (mkdtemp(name) != nullptr)
            path_ = name;
    }
    // Removed through the shell; the single quotes keep the path one argument.
    ~TempDir() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
};

// readlink adds no terminating NUL, so the string is built from the length n. Empty when the path
// is missing or no symlink.
std::string linkTarget(const std::string& link) {
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// Uses lstat, so a dangling link still counts as existing; the checks after the simulator ends
// pass only when the link itself is gone.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Both spellings of help have to end with status 0 and name every option, the commands answered
// and the signals that end the simulator.
TEST(SimOptions, HelpEndsWellAndNamesEveryOption) {
    for (const char* flag : {"--help", "-h"}) {
        const SimRun run = runSim({flag});
        EXPECT_EQ(run.exitCode, 0) << flag;
        for (const char* word :
             {"--device",     "--link",  "--level",  "--level2", "--seed", "--delay", "--flood",
              "--split",      "--noise", "--silent", "--log",    "--help", "--tcp",   "--greeting",
              "--drop-after", "ZZSM0;",  "ZZSM1;",   "ZZMD;",    "SIGINT", "SIGTERM"})
            EXPECT_NE(run.out.find(word), std::string::npos)
                << flag << " does not mention " << word;
    }
}

TEST(SimOptions, BadOptionEndsWithStatus2AndMessage) {
    // Each case is a missing, malformed or out-of-range value, an unknown word or a stray
    // argument, or options that cannot go together, such as --tcp with --device or --drop-after
    // without --tcp. Each has to end with status 2 before anything reaches standard output.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--level"},
        {"--level", "abc"},
        {"--level", "-73x"},
        {"--level", ""},
        {"--level2", "99999"},
        {"--delay", "-5"},
        {"--seed", "x"},
        {"--device"},
        {"--link", ""},
        {"--split=1"},
        {"stray"},
        {"--level", "-73", "--whatever"},
        {"--tcp"},
        {"--tcp", "x"},
        {"--tcp", "-1"},
        {"--tcp", "65536"},
        {"--tcp", "0", "--device", "/dev/null"},
        {"--tcp", "0", "--link", "/tmp/vr-sim-no-link"},
        {"--tcp", "0", "--greeting", ""},
        {"--tcp", "0", "--drop-after", "0"},
        {"--greeting", "#G#;"},
        {"--drop-after", "5"},
    };
    for (const auto& args : cases) {
        // Brackets around each argument keep an empty one visible in the failure message.
        std::string shown;
        for (const auto& a : args)
            shown += "[" + a + "]";
        const SimRun run = runSim(args);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.out, "") << shown << ": printed a path";
        EXPECT_NE(run.err.find("--help"), std::string::npos) << shown << ": " << run.err;
    }
}

// The value after '=' takes effect only if the reply carries -73 dBm's reading 134.
TEST(SimOptions, ValueMayFollowAnEqualsSign) {
    SimProcess sim({"--level=-73"});
    const std::string path = sim.firstLine();
    ASSERT_FALSE(path.empty()) << sim.errorText();
    MeterEnd meter(path);
    ASSERT_TRUE(meter.write("ZZSM0;"));
    EXPECT_EQ(meter.readReplies(1), "ZZSM0134;");
}

// A path that does not exist and a file that is no terminal both have to end with status 1 and
// name the path.
TEST(SimOptions, DeviceThatCannotBeServedEndsWithStatus1) {
    for (const char* device : {"/nonexistent/ttyX", "/dev/null"}) {
        const SimRun run = runSim({"--device", device});
        EXPECT_EQ(run.exitCode, 1) << device;
        EXPECT_EQ(run.out, "") << device;
        EXPECT_NE(run.err.find(device), std::string::npos) << run.err;
    }
}

class SimStopSignal : public ::testing::TestWithParam<int> {};

TEST_P(SimStopSignal, EndsWithStatus0) {
    SimProcess sim({"--level", "-73"});
    const std::string path = sim.firstLine();
    ASSERT_FALSE(path.empty()) << sim.errorText();
    {
        MeterEnd meter(path);
        ASSERT_TRUE(meter.write("ZZSM0;"));
        ASSERT_EQ(meter.readReplies(1), "ZZSM0134;"); // the simulator is in its loop
    }
    ASSERT_TRUE(sim.signal(GetParam()));
    EXPECT_EQ(sim.waitExit(), 0) << sim.errorText();
}

// sigabbrev_np gives the names without "SIG", so the tests are named INT, TERM and HUP.
INSTANTIATE_TEST_SUITE_P(Signals, SimStopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The link has to point to the printed pty path, work as a port, and be gone after a SIGTERM end.
TEST(SimLink, MadeToThePathAndRemovedAtTheEnd) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string link = dir.file("cat");
    SimProcess sim({"--link", link, "--level", "-73"});
    const std::string path = sim.firstLine();
    ASSERT_FALSE(path.empty()) << sim.errorText();
    EXPECT_EQ(linkTarget(link), path);
    {
        MeterEnd meter(link);
        ASSERT_TRUE(meter.ok());
        ASSERT_TRUE(meter.write("ZZSM0;"));
        EXPECT_EQ(meter.readReplies(1), "ZZSM0134;");
    }
    ASSERT_TRUE(sim.signal(SIGTERM));
    EXPECT_EQ(sim.waitExit(), 0);
    EXPECT_FALSE(exists(link));
}

TEST(SimLink, StaleSymlinkIsReplaced) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string link = dir.file("cat");
    // A dangling link stands in the way; the simulator has to replace it and remove it at the end.
    ASSERT_EQ(symlink("/dev/pts/nonexistent", link.c_str()), 0);
    SimProcess sim({"--link", link});
    const std::string path = sim.firstLine();
    ASSERT_FALSE(path.empty()) << sim.errorText();
    EXPECT_EQ(linkTarget(link), path);
    ASSERT_TRUE(sim.signal(SIGINT));
    EXPECT_EQ(sim.waitExit(), 0);
    EXPECT_FALSE(exists(link));
}

// A regular file at the link path has to end the run with status 1 and keep its content.
TEST(SimLink, OtherFileIsNeverReplaced) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.file("notes.txt");
    std::ofstream(file) << "keep me\n";
    const SimRun run = runSim({"--link", file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    std::ifstream kept(file);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
}

} // namespace
