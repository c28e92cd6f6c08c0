// Two copies of the meter, one per receiver, share one settings file. A save
// writes what this copy changed since it read the file, and the window's
// place in receiver 1's frame; what only the other copy changed stays.
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kConfig = "ConfigVorrim-Rozi.txt";

std::string Example(const std::string& port, int top, int left, int interval) {
    return "ComCat1=" + port + ";\r\nColorBackground=0;\r\nSmeterTop=" + std::to_string(top) +
           ";\r\nSmeterLeft=" + std::to_string(left) +
           ";\r\nTimerInterval=" + std::to_string(interval) +
           ";\r\nAvgOn=0;\r\nAvgType=1;\r\nAutoSynch=0;\r\n";
}

class TwoCopies : public testing::Test {
protected:
    // Both copies started, receiver 1 first, as two processes would be.
    void Start() {
        rx1 = std::make_unique<ProbeCore>();
        rx2 = std::make_unique<ProbeCore>();
        for (ProbeCore* copy : {rx1.get(), rx2.get()}) {
            copy->FormCreate(slots.Path());
            copy->FormShow();
        }
        ASSERT_EQ(rx2->FRxNumber, 2);
    }
    // The Setup dialog's OK in one copy: new settings, then a save.
    static void SetupOk(ProbeCore& copy, const std::string& port, int interval) {
        copy.FComPort = port;
        copy.FCatInterval = interval;
        ASSERT_TRUE(copy.SaveConfig());
    }
    // Both closed, in the given order, and their slots freed.
    void CloseBoth(bool rx2First = false) {
        (rx2First ? rx2 : rx1)->Close();
        (rx2First ? rx1 : rx2)->Close();
        rx1.reset();
        rx2.reset();
    }

    TempFolder folder;
    ScratchFolder slots;
    std::unique_ptr<ProbeCore> rx1;
    std::unique_ptr<ProbeCore> rx2;
};

TEST_F(TwoCopies, AChoiceSavedByOneIsNotUndoneByTheOthersClose) {
    for (const bool rx2Chooses : {false, true}) {
        SCOPED_TRACE(rx2Chooses ? "receiver 2 chooses" : "receiver 1 chooses");
        WriteBytes(kConfig, Example("COM11", 20, 20, 20));
        Start();
        SetupOk(rx2Chooses ? *rx2 : *rx1, "/dev/ttyUSB0", 40);
        CloseBoth(/*rx2First=*/!rx2Chooses);
        EXPECT_EQ(ReadBytes(kConfig), Example("/dev/ttyUSB0", 20, 20, 40));
    }
}

// The other copy's choice survives this copy's later saves of other settings,
// and its close.
TEST_F(TwoCopies, AChoiceLeftToTheOtherCopyStaysThroughLaterSaves) {
    WriteBytes(kConfig, Example("COM11", 20, 20, 20));
    Start();
    SetupOk(*rx2, "COM2", 20);
    SetupOk(*rx1, "COM11", 60); // only the interval changes here
    SetupOk(*rx1, "COM11", 60);
    CloseBoth();
    EXPECT_EQ(ReadBytes(kConfig), Example("COM2", 20, 20, 60));
}

TEST_F(TwoCopies, TheLaterChoiceOfOneSettingWins) {
    WriteBytes(kConfig, Example("COM11", 20, 20, 20));
    Start();
    SetupOk(*rx1, "COM1", 20);
    SetupOk(*rx2, "COM2", 20);
    CloseBoth();
    EXPECT_EQ(ReadBytes(kConfig), Example("COM2", 20, 20, 20));
}

// The receiver 2 window opens 32 pixels right and down of the saved place;
// saving that place would move both windows 32 pixels per session.
TEST_F(TwoCopies, TenSessionsLeaveThePlaceWhereItWas) {
    WriteBytes(kConfig, Example("COM11", 100, 300, 20));
    for (int session = 0; session < 10; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        Start();
        EXPECT_EQ(rx2->left, 332);
        EXPECT_EQ(rx2->top, 132);
        CloseBoth(/*rx2First=*/session % 2 == 1);
    }
    EXPECT_EQ(ReadBytes(kConfig), Example("COM11", 100, 300, 20));
}

// A drag is a change of the place: it is saved in receiver 1's frame, and the
// other copy, not moved, keeps it.
TEST_F(TwoCopies, ADraggedWindowSavesItsPlaceInReceiverOnesFrame) {
    for (const bool dragRx2 : {false, true}) {
        SCOPED_TRACE(dragRx2 ? "receiver 2 dragged" : "receiver 1 dragged");
        WriteBytes(kConfig, Example("COM11", 100, 300, 20));
        Start();
        ProbeCore& dragged = dragRx2 ? *rx2 : *rx1;
        dragged.ImageSfondoBiancoMouseDown(true, false, 50, 50);
        dragged.ImageSfondoBiancoMouseMove(true, 60, 45); // 10 right, 5 up
        dragged.ImageSfondoBiancoMouseUp();
        CloseBoth(/*rx2First=*/!dragRx2);
        EXPECT_EQ(ReadBytes(kConfig), Example("COM11", 95, 310, 20));
    }
}

// What the user wrote into the file while both ran (a comment, a setting by
// hand) is read again at the save, not overwritten with the old lines.
TEST_F(TwoCopies, EditsMadeMeanwhileInTheFileStay) {
    WriteBytes(kConfig, Example("COM11", 20, 20, 20));
    Start();
    WriteBytes(kConfig, "; my radio\r\n" + Example("COM11", 20, 20, 100));
    CloseBoth();
    EXPECT_EQ(ReadBytes(kConfig), "; my radio\r\n" + Example("COM11", 20, 20, 100));
}

// Whether another copy would find the folder's save lock taken.
bool LockedForOthers(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Copies started in two folders, each with a link to one settings file, are
// kept apart by the lock on the folder of that file, not on their own.
TEST(SaveLock, IsOnTheFolderOfTheFileALinkLeadsTo) {
    TempFolder folder;
    std::filesystem::create_directories("real");
    std::filesystem::create_directories("start");
    WriteBytes(std::string("real/") + kConfig, Example("COM11", 20, 20, 20));
    std::filesystem::create_symlink(std::string("../real/") + kConfig,
                                    std::string("start/") + kConfig);
    std::filesystem::current_path("start");
    ProbeCore copy;
    ASSERT_TRUE(copy.LoadConfigLines());
    copy.LoadConfig();
    // The save asks for the window's place once more when the file is
    // written, still under its lock: what another copy would find then.
    bool fileFolderLocked = false;
    bool startFolderLocked = false;
    copy.onWindowTop = [&] {
        fileFolderLocked = LockedForOthers(folder.Path() + "/real");
        startFolderLocked = LockedForOthers(".");
    };
    copy.FCatInterval = 40;
    ASSERT_TRUE(copy.SaveConfig());
    EXPECT_TRUE(fileFolderLocked);
    EXPECT_FALSE(startFolderLocked);
    EXPECT_EQ(ReadBytes(folder.Path() + "/real/" + kConfig), Example("COM11", 20, 20, 40));
}

} // namespace
