// The meter window's life without a window: creation with its defaults, the
// first showing with the settings file present, short or missing, the close
// while polling, and the end request that stops every tick.
#include "settings/TextLines.h"
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

const char* const kConfig = "ConfigVorrim-Rozi.txt";
const char* const kBackup = "ConfigVorrim-Rozi.bak";

struct Settings {
    std::string port = "COM11";
    int wood = 0, top = 20, left = 20, interval = 20, avgOn = 0, avgType = 1, autoSynch = 1;
};

std::vector<std::string> ConfigLines(const Settings& s) {
    return {"ComCat1=" + s.port + ";",
            "ColorBackground=" + std::to_string(s.wood) + ";",
            "SmeterTop=" + std::to_string(s.top) + ";",
            "SmeterLeft=" + std::to_string(s.left) + ";",
            "TimerInterval=" + std::to_string(s.interval) + ";",
            "AvgOn=" + std::to_string(s.avgOn) + ";",
            "AvgType=" + std::to_string(s.avgType) + ";",
            "AutoSynch=" + std::to_string(s.autoSynch) + ";"};
}

std::string FileText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

TEST(FormCreate, SetsTheDefaultsAndTheAboutTexts) {
    TempFolder folder;
    ScratchFolder slots;
    WriteBytes(kConfig, FileText(ConfigLines({})));
    ProbeCore core;
    // Whatever the fields held, creation gives them their starting values.
    core.FRxNumber = 7;
    core.FRequestReceiver = 2;
    core.FDragX = core.FDragY = 5;
    core.FComPort = "elsewhere";
    core.FWoodBox = core.FSynchOn = core.FAvgOn = true;
    core.FCatInterval = core.FSmeterTop = core.FSmeterLeft = 99;
    core.FMinInterval = core.FMaxInterval = 0;
    core.FPollPhase = 1;
    core.FNeedleAngle = 0;
    core.FNeedleRed = core.FNeedleGreen = core.FNeedleBlue = 0;
    core.FAvgType = 4;
    core.FAvgStep = 16;
    core.FLastLevel = -5;
    core.FAutoSynch = 0;

    core.FormCreate(slots.Path());

    EXPECT_EQ(core.FRxNumber, 1);
    EXPECT_EQ(core.FRequestReceiver, 1);
    EXPECT_EQ(core.FDragX, -1);
    EXPECT_EQ(core.FDragY, -1);
    EXPECT_EQ(core.FComPort, "COM11");
    EXPECT_FALSE(core.FWoodBox);
    EXPECT_FALSE(core.FSynchOn);
    EXPECT_FALSE(core.FAvgOn);
    EXPECT_EQ(core.FCatInterval, 20);
    EXPECT_EQ(core.FSmeterTop, 20);
    EXPECT_EQ(core.FSmeterLeft, 20);
    EXPECT_EQ(core.FMinInterval, 5);
    EXPECT_EQ(core.FMaxInterval, 500);
    EXPECT_EQ(core.FPollPhase, 0);
    EXPECT_EQ(core.FNeedleAngle, 0.22 * kPi);
    EXPECT_EQ(core.FNeedleRed, 128);
    EXPECT_EQ(core.FNeedleGreen, 128);
    EXPECT_EQ(core.FNeedleBlue, 128);
    EXPECT_EQ(core.FAvgType, 1);
    EXPECT_EQ(core.FAvgStep, 2);
    EXPECT_EQ(core.FLastLevel, kNoLevel);
    EXPECT_EQ(core.FAutoSynch, 1);
    EXPECT_EQ(core.FLink, nullptr);
    EXPECT_NE(core.FPort, nullptr);
    EXPECT_EQ(core.FConfigLines, ConfigLines({}));

    EXPECT_EQ(core.FVersionText, "Version: 1.01.00");
    EXPECT_EQ(core.FAcronymText, "Vorrim-Rozi");
    EXPECT_EQ(core.FFirstVersionText, "First Version: 09/04/2010");
    EXPECT_EQ(core.FLastVersionText, "Last Version: 04/05/2010");
    for (const std::string* text :
         {&core.FNameText, &core.FCodeCredit, &core.FGraphicsCredit, &core.FDisclaimerText})
        EXPECT_FALSE(text->empty());

    EXPECT_TRUE(core.log.empty());
    EXPECT_FALSE(core.Terminated());
}

// A missing file gives one box naming the folder it was looked for in; a
// file that is there but short ends the program without a box, but with a
// sentence for the window to report. Either way the first showing closes the
// window, before the automatic start, and no file is made or changed.
TEST(FormShow, MissingOrShortFileEndsTheProgramAndWritesNothing) {
    std::vector<std::string> seven = ConfigLines({});
    seven.pop_back();
    const std::vector<std::string> three(seven.begin(), seven.begin() + 3);
    const std::vector<std::string> one(seven.begin(), seven.begin() + 1);
    struct {
        const char* name;
        std::optional<std::string> file;
        bool box;
        std::string reason; // after "File ConfigVorrim-Rozi.txt in the folder F"
    } const rows[] = {
        {"no file", std::nullopt, true, ""},
        {"7 lines", FileText(seven), false, " has 7 lines; a settings file has at least 8."},
        {"3 lines", FileText(three), false, " has 3 lines; a settings file has at least 8."},
        {"1 line", FileText(one), false, " has 1 line; a settings file has at least 8."},
        {"empty file", "", false, " is empty; a settings file has at least 8 lines."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        ScratchFolder slots;
        if (row.file)
            WriteBytes(kConfig, *row.file);
        ProbeCore core;
        core.FConfigLines = ConfigLines({}); // left over; the load replaces it

        core.FormCreate(slots.Path());
        core.FormShow();

        const std::string where = fs::canonical(folder.Path()).string();
        const std::string missing = "File ConfigVorrim-Rozi.txt not found.\n\rPut the file in the "
                                    "folder " +
                                    where +
                                    "\n\rAn example settings file is installed as " VR_EXAMPLE_PATH;
        EXPECT_EQ(core.errorBoxes, row.box ? Log{missing} : Log{});
        EXPECT_EQ(core.QuietEndReason(),
                  row.reason.empty()
                      ? ""
                      : "File ConfigVorrim-Rozi.txt in the folder " + where + row.reason);
        EXPECT_TRUE(core.FConfigLines.size() < 8);
        EXPECT_TRUE(core.Terminated());
        EXPECT_EQ(core.Count("quit"), 1);
        EXPECT_EQ(core.Count("autostart on"), 0);
        EXPECT_EQ(FolderNames(folder.Path()),
                  row.file ? std::vector<std::string>{kConfig} : std::vector<std::string>{});
        if (row.file) {
            EXPECT_EQ(ReadBytes(kConfig), *row.file);
        }
        core.FormDestroy();
    }
}

// A settings file that is there but cannot serve is not called missing: the
// box's first line says it cannot be used, the next one why.
TEST(FormCreate, AFileThatCannotServeIsNotCalledMissing) {
    struct {
        const char* name;
        std::function<void()> make;
        const char* why;
    } const rows[] = {
        {"FIFO", [] { ASSERT_EQ(::mkfifo(kConfig, 0600), 0); }, "It is not a regular file."},
        {"folder", [] { fs::create_directory(kConfig); }, "It is not a regular file."},
        {"too large",
         [] {
             WriteBytes(kConfig, FileText(ConfigLines({})) + std::string(kMaxTextFileBytes, ' '));
         },
         "It is too large for a settings file."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        ScratchFolder slots;
        row.make();
        ProbeCore core;

        core.FormCreate(slots.Path());

        EXPECT_EQ(core.errorBoxes,
                  Log{std::string("File ConfigVorrim-Rozi.txt cannot be used.\n\r") + row.why +
                      "\n\rReplace it with a settings file in the folder " +
                      fs::canonical(folder.Path()).string() +
                      "\n\rAn example settings file is installed as " VR_EXAMPLE_PATH});
        EXPECT_EQ(core.QuietEndReason(), ""); // the box has said it
        core.FormShow();
        EXPECT_TRUE(core.Terminated());
        core.FormDestroy();
    }
}

// A third copy ends at creation, without a box: the reason is there for the
// window to report.
TEST(FormCreate, AThirdCopyEndsWithAReason) {
    TempFolder folder;
    ScratchFolder slots;
    WriteBytes(kConfig, FileText(ConfigLines({})));
    ProbeCore first;
    ProbeCore second;
    ProbeCore third;
    first.FormCreate(slots.Path());
    second.FormCreate(slots.Path());
    ASSERT_EQ(first.QuietEndReason(), "");
    ASSERT_EQ(second.QuietEndReason(), "");

    third.FormCreate(slots.Path());

    EXPECT_TRUE(third.Terminated());
    EXPECT_TRUE(third.errorBoxes.empty());
    EXPECT_EQ(third.QuietEndReason(),
              "Two copies are running already (receivers 1 and 2); a third one does not start.");
}

// Receiver 2 opens 32 pixels further right and down than the stored place;
// the automatic start is armed only for AutoSynch 1.
TEST(FormShow, LoadsTheSettingsPlacesTheWindowAndArmsTheAutomaticStart) {
    struct {
        int rx;
        int autoSynch;
        Log shown;
    } const rows[] = {
        {1, 1, {"face", "port list", "controls idle", "avg on", "move 100,60", "autostart on"}},
        {2, 0, {"face", "port list", "controls idle", "avg on", "move 100,60", "move 132,92"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("receiver " + std::to_string(row.rx));
        TempFolder folder;
        ScratchFolder slots;
        Settings s;
        s.port = "/dev/ttyUSB7";
        s.wood = 0;
        s.top = 60;
        s.left = 100;
        s.interval = 35;
        s.avgOn = 1;
        s.avgType = 3;
        s.autoSynch = row.autoSynch;
        WriteBytes(kConfig, FileText(ConfigLines(s)));
        ProbeCore first;
        ProbeCore core;
        if (row.rx == 2)
            first.FormCreate(slots.Path());

        core.FormCreate(slots.Path());
        ASSERT_EQ(core.FRxNumber, row.rx);
        core.FormShow();

        EXPECT_EQ(core.log, row.shown);
        EXPECT_TRUE(core.errorBoxes.empty());
        EXPECT_FALSE(core.Terminated());
        EXPECT_EQ(core.FComPort, "/dev/ttyUSB7");
        EXPECT_TRUE(core.FWoodBox);
        EXPECT_EQ(core.FSmeterTop, 60);
        EXPECT_EQ(core.FSmeterLeft, 100);
        EXPECT_EQ(core.FCatInterval, 35);
        EXPECT_TRUE(core.FAvgOn);
        EXPECT_EQ(core.FAvgType, 3);
        EXPECT_EQ(core.FAutoSynch, row.autoSynch);
    }
}

// The close stops polling's port before the file is written, so no request
// can follow it; idle, it only saves. Either way the program then ends.
TEST(FormClose, ClosesThePortBeforeSavingThenEnds) {
    for (const bool polling : {true, false}) {
        SCOPED_TRACE(polling ? "polling" : "idle");
        TempFolder folder;
        ScratchFolder slots;
        MeterOnPty m;
        Settings s;
        s.port = m.pty.slavePath();
        const std::string before = FileText(ConfigLines(s));
        WriteBytes(kConfig, before);
        m.core.FormCreate(slots.Path());
        m.core.FormShow();
        if (polling) {
            m.core.TimerAutoStartTimer();
            ASSERT_TRUE(m.core.FSynchOn);
            ASSERT_EQ(m.Wire(6), "ZZSM0;");
            m.core.Timer_CATTimer();
            ASSERT_EQ(m.Wire(6), "ZZSM0;");
            m.pty.closeSlave(); // the meter's descriptor is the last one on the slave
        }
        m.core.left = 100;
        m.core.top = 60;
        bool portOpenAtSave = true;
        m.core.onWindowTop = [&] {
            portOpenAtSave = m.PortOpen() || (polling && !m.HungUp());
        };
        const size_t mark = m.core.log.size();

        m.core.Close();

        EXPECT_FALSE(portOpenAtSave);
        const Log closing = polling ? Log{"timer off", "timer off", "autostart off", "quit"}
                                    : Log{"timer off", "autostart off", "quit"};
        EXPECT_EQ(m.core.LogSince(mark), closing);
        EXPECT_TRUE(m.core.errorBoxes.empty());
        s.top = 60;
        s.left = 100;
        EXPECT_EQ(ReadBytes(kConfig), FileText(ConfigLines(s)));
        EXPECT_EQ(ReadBytes(kBackup), before);

        // A tick that was already due does nothing now.
        m.core.Timer_CATTimer();
        EXPECT_EQ(m.core.LogSince(mark), closing);
        m.core.FormDestroy();
    }
}

// A second close request while the first one is still saving (a second
// click, the desktop's close) must not save again: the backup would then hold
// the new settings instead of the previous ones.
TEST(Close, TheCloseStepsRunOnce) {
    TempFolder folder;
    ScratchFolder slots;
    const std::string before = FileText(ConfigLines({}));
    WriteBytes(kConfig, before);
    ProbeCore core;
    core.FormCreate(slots.Path());
    core.FormShow();
    core.left = 100;
    core.top = 60;

    core.Close();
    core.Close();

    EXPECT_EQ(core.Count("quit"), 1);
    EXPECT_EQ(ReadBytes(kBackup), before);
    Settings moved;
    moved.top = 60;
    moved.left = 100;
    EXPECT_EQ(ReadBytes(kConfig), FileText(ConfigLines(moved)));
}

// A window destroyed while it polls, without its close steps, frees the port:
// the console side sees the hang-up.
TEST(FormDestroy, APortStillOpenIsClosed) {
    for (const bool destroySteps : {true, false}) {
        SCOPED_TRACE(destroySteps ? "destroy steps, then the object" : "the object alone");
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        auto core = std::make_unique<ProbeCore>();
        core->FPort = std::make_unique<TPortaSeriale>();
        core->FComPort = pty.slavePath();
        core->AntButtonSynchClick();
        ASSERT_TRUE(core->FSynchOn);
        ASSERT_EQ(pty.read(6, 5s), "ZZSM0;");
        pty.closeSlave(); // the meter's descriptor is now the last one on the slave
        pollfd p{pty.master(), POLLIN, 0};
        ASSERT_FALSE(poll(&p, 1, 0) == 1 && (p.revents & POLLHUP));

        if (destroySteps)
            core->FormDestroy();
        core.reset();

        EXPECT_TRUE(poll(&p, 1, 0) == 1 && (p.revents & POLLHUP));
    }
}

// Receiver 2 opens 32 pixels further right and down, or left or up where the
// place can go no further (here the end of the number range, with no screen
// to keep to); the sum must neither overflow nor creep into the saved place.
TEST(FormShow, ReceiverTwoAtTheEndOfTheRange) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    struct {
        int32_t left, top;
        std::string placed;
    } const rows[] = {
        {max, max, "move " + std::to_string(max - 32) + "," + std::to_string(max - 32)},
        {max - 5, min, "move " + std::to_string(max) + "," + std::to_string(min + 32)},
    };
    for (const auto& row : rows) {
        TempFolder folder;
        ScratchFolder slots;
        Settings s;
        s.left = row.left;
        s.top = row.top;
        s.autoSynch = 0;
        const std::string before = FileText(ConfigLines(s));
        WriteBytes(kConfig, before);
        ProbeCore first;
        first.FormCreate(slots.Path());
        ProbeCore second;
        second.FormCreate(slots.Path());
        ASSERT_EQ(second.FRxNumber, 2);

        second.FormShow();
        EXPECT_EQ(second.log.back(), row.placed);

        // Not moved by the user: the saved place stays what the file holds.
        second.Close();
        EXPECT_EQ(ReadBytes(kConfig), before);
    }
}

TEST(Terminate, NoTickWorksAfterTheEndRequest) {
    MeterOnPty m;
    m.core.AntButtonSynchClick();
    ASSERT_EQ(m.Wire(6), "ZZSM0;");
    const size_t mark = m.core.log.size();

    m.core.Terminate();
    EXPECT_EQ(m.core.LogSince(mark), (Log{"timer off", "autostart off", "quit"}));
    EXPECT_TRUE(m.core.Terminated());

    const size_t ended = m.core.log.size();
    m.core.Timer_CATTimer();
    m.core.Timer_CATTimer();
    m.core.AntButtonSynchClick();
    EXPECT_EQ(m.core.LogSince(ended), Log{});
    EXPECT_EQ(m.core.FPollPhase, 0);
    m.core.TimerAutoStartTimer();
    EXPECT_EQ(m.core.LogSince(ended), Log{"autostart off"});
    EXPECT_EQ(m.WireSoFar(), "");
}

} // namespace
