// A recording of the readings: one CSV row each (LevelCsv.h), appended to a
// file. Rows are held in memory and written together, so that a recording
// costs a few writes a second; none is held longer than a second, so a
// process killed outright loses at most the last second of rows and leaves
// at most one row cut short. A write that fails (a full disk, a file that
// is gone) stops the recording once, with a message; the meter goes on.
#pragma once

#include "history/LevelListener.h"
#include "base/SteadyClock.h"

#include <cstdint>
#include <functional>
#include <string>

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

    // Starts recording into the file at path, appended to (made when it is
    // not there); the header goes first into a file that is empty. A file
    // whose last line has no line end (a recording killed in the middle of
    // a row) gets one first, so that the cut row stands alone. False, with
    // Error() saying why, when the file cannot be opened or written.
    bool Open(const std::string& path);
    // As Open, into a descriptor that stays the caller's (standard output):
    // the header unless it is a file that holds something already.
    bool Attach(int fd);

    // A row for the reading; ignored while not recording.
    void LevelRead(const Reading& reading) override;
    // Writes the rows held once they are due (kHoldMs).
    void Tick();
    // Writes every row held and ends the recording (closing a file it
    // opened). A write that fails here stops it as any other does.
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
    bool Begin(int fd, bool owned, const std::string& name);
    // Writes every byte held; false when a write failed (the recording then
    // stopped).
    bool Flush();
    bool WriteAll(const std::string& bytes);
    void Fail(int err);
    void Release();

    Clock FClock;
    int FFd = -1;
    bool FOwned = false;
    std::string FPath;
    std::string FPending;
    int64_t FOldestMs = 0; // when the oldest row held came
    std::string FError;
    std::function<void(const std::string&)> FOnFailure;
};
