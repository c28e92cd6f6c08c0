// A recording of the readings: one CSV row each (LevelCsv.h), appended to a
// file. Rows are held in memory and written together, so that a recording
// costs a few writes a second; none is held longer than a second, so a
// process killed outright loses at most the last second of rows and leaves
// at most one row cut short. A recording never waits for its file: one that
// takes no rows for kStallMs (a pipe whose reader has stopped), a write that
// fails (a full disk) or a file that cannot be opened again stops it once,
// with a message; the meter goes on. A file whose name no longer leads to it
// (deleted, or renamed away as log rotation does) is followed by a new file
// of that name.
#pragma once

#include "base/SteadyClock.h"
#include "history/LevelListener.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

class LevelRecorder : public LevelListener {
public:
    // Milliseconds of a clock that never goes back; the flush rule's clock.
    using Clock = std::function<int64_t()>;

    explicit LevelRecorder(Clock clock = SteadyMs);
    ~LevelRecorder() override;
    LevelRecorder(const LevelRecorder&) = delete;
    LevelRecorder& operator=(const LevelRecorder&) = delete;

    // Rows are written once the oldest of them is this old, at a row or at
    // a Tick: with a Tick at least this often no row waits a second.
    static constexpr int64_t kHoldMs = 500;
    // A file that has taken no row for this long, or has this much held for
    // it, is given up as a full disk is.
    static constexpr int64_t kStallMs = 2000;
    static constexpr size_t kMaxHeldBytes = 256 * 1024;
    // How often a Tick looks whether the name still leads to the file.
    static constexpr int64_t kNameCheckMs = 500;

    // Starts recording into the file at path, appended to (made when it is
    // not there); the header goes first into a file that is empty. A file
    // whose last line has no line end (a recording killed in the middle of
    // a row) gets one first, so that the cut row stands alone. False, with
    // Error() saying why, when the file cannot be opened or written.
    bool Open(const std::string& path);
    // As Open, into a descriptor that stays the caller's (standard output):
    // the header unless it is a file that holds something already. It is
    // written as it is (blocking or not) and never reopened.
    bool Attach(int fd);

    // A row for the reading; ignored while not recording.
    void LevelRead(const Reading& reading) override;
    // Writes the rows held once they are due (kHoldMs), and every
    // kNameCheckMs follows a file that its name no longer leads to.
    void Tick();
    // Closes the file open now and goes on in the file that the path names
    // now, made anew when it is not there (with the header), starting with
    // the rows held. For log rotation: call it once the file was renamed. Does
    // nothing for an attached descriptor. False when the recording stopped
    // (the failure told as any other).
    bool Reopen();
    // Writes every row held that the file takes now and ends the recording
    // (closing a file it opened). A write that fails here stops it as any
    // other does.
    void Stop();

    bool Recording() const { return FFd >= 0; }
    const std::string& Path() const { return FPath; }
    // Why the last Open failed, or why the recording stopped by itself, as
    // the error box shows it (lines parted by "\n\r"); empty otherwise.
    const std::string& Error() const { return FError; }
    // Called once when a write fails and the recording stops. It runs inside
    // LevelRead or Tick: it must not destroy the recorder there.
    void SetOnFailure(std::function<void(const std::string&)> onFailure) {
        FOnFailure = std::move(onFailure);
    }

private:
    // Takes fd as the file recorded to and writes the header (or a line
    // end) it needs, before any rows held; 0, or the errno of a write that
    // failed (fd then let go).
    int Begin(int fd, bool owned, const std::string& name);
    // Writes what the file takes now of the bytes held; false when the
    // recording stopped (a write failed, or the file took nothing for too
    // long).
    bool Flush();
    // True when the name of a file we opened leads to another file or none.
    bool NameMoved() const;
    void Fail(const std::string& why);
    void Release();

    Clock FClock;
    int FFd = -1;
    bool FOwned = false;
    dev_t FDevice = 0; // of the file opened by name
    ino_t FInode = 0;
    std::string FPath;
    std::string FPending;
    int64_t FOldestMs = 0;   // when the oldest row held came
    int64_t FStalledMs = -1; // since when the file takes no more, -1: it does
    int64_t FCheckedMs = 0;  // when the name was last looked at
    std::string FError;
    std::function<void(const std::string&)> FOnFailure;
};
