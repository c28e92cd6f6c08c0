// Where the logger's rows go: a file (--out) or standard output, written by
// the meter's own recorder. The output is opened with the first reading, so
// that a start that fails (a port that does not open) leaves no file and no
// header behind. A reader of standard output that has gone (a pipe into
// head) ends the logging quietly, as a filter ends; any other failure is one
// line on stderr.
#pragma once

#include "history/LevelListener.h"
#include "history/LevelRecorder.h"

#include <string>

class LoggerOutput : public LevelListener {
public:
    // path empty: standard output.
    explicit LoggerOutput(std::string path);

    void LevelRead(const Reading& reading) override;
    // After each poll tick: writes the rows that are due. False once the
    // output has stopped.
    bool Tick();
    // Goes on in the file its name leads to now (after log rotation); for
    // standard output, or before the first reading, nothing.
    void Reopen();
    // Writes the rows held and ends the output.
    void Stop();

    // The output could not be opened or written (said on stderr).
    bool Failed() const { return FFailed; }
    // Standard output's reader went away.
    bool ReaderGone() const { return FReaderGone; }

private:
    bool Start();
    void RecorderFailed(const std::string& text);

    std::string FPath;
    LevelRecorder FRecorder;
    bool FStarted = false;
    bool FFailed = false;
    bool FReaderGone = false;
};
