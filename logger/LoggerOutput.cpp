/*
 * Writes the rows through a LevelRecorder that is opened only with the first reading. Every
 * recorder call runs inside an OutputCall, so the signal give-up can tell that a write is in
 * progress. Recorder failures come to RecorderFailed, which marks a gone standard-output reader
 * quietly and reports any other failure on stderr.
 */
#include "logger/LoggerOutput.h"

#include "logger/HeadlessMeter.h"
#include "logger/LoggerSignals.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pipe or socket that nobody reads any more: a write would fail with
// EPIPE.
bool NobodyReads(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return false;
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

} // namespace

LoggerOutput::LoggerOutput(std::string path) : FPath(std::move(path)) {
    FRecorder.SetOnFailure([this](const std::string& text) { RecorderFailed(text); });
}

void LoggerOutput::LevelRead(const Reading& reading) {
    // FStarted is set even when the open fails, so a failed open is not tried again and later
    // readings are dropped.
    if (!FStarted && !Start())
        return;
    const OutputCall writing;
    FRecorder.LevelRead(reading);
}

bool LoggerOutput::Start() {
    FStarted = true;
    const OutputCall writing;
    const bool opened = FPath.empty() ? FRecorder.Attach(STDOUT_FILENO) : FRecorder.Open(FPath);
    if (!opened)
        RecorderFailed(FRecorder.Error());
    return opened;
}

void LoggerOutput::RecorderFailed(const std::string& text) {
    // Only for standard output: a pipe or socket with POLLERR or POLLHUP is taken as a reader that
    // left, not as a failure.
    if (FPath.empty() && NobodyReads(STDOUT_FILENO)) {
        FReaderGone = true;
        return;
    }
    FFailed = true;
    WriteLoggerError(text);
}

bool LoggerOutput::Tick() {
    if (!FStarted)
        return true;
    const OutputCall writing;
    FRecorder.Tick();
    return FRecorder.Recording();
}

void LoggerOutput::Reopen() {
    if (!FStarted || FPath.empty())
        return;
    const OutputCall writing;
    FRecorder.Reopen();
}

void LoggerOutput::Stop() {
    const OutputCall writing;
    FRecorder.Stop();
}
