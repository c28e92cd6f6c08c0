// vorrim-rozi-log: the meter's readings as CSV rows, with no display, for a
// machine beside the radio that runs for days.
#include "logger/HeadlessMeter.h"
#include "logger/LoggerOptions.h"
#include "history/LevelRecorder.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gStop = 0;

void RequestStop(int) {
    gStop = 1;
}

// SIGTERM, SIGINT and SIGHUP end the logging loop; the sleep they cut short
// is not resumed. A signal ignored at the start (nohup, a background job)
// stays ignored.
void InstallStopHandlers() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RequestStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

void Print(std::FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

} // namespace

int main(int argc, char** argv) {
    // A reader that has gone (a pipe into head) is a write that fails, which
    // ends the logging with its reason, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    THeadlessMeter meter;
    const LoggerChoice choice =
        ReadLoggerOptions(argc, argv, meter.FMinInterval, meter.FMaxInterval);
    const std::string usage = LoggerUsage(meter.FMinInterval, meter.FMaxInterval);
    switch (choice.action) {
    case LoggerAction::Help:
        Print(stdout, usage);
        return 0;
    case LoggerAction::Version:
        Print(stdout, "vorrim-rozi-log " VR_PACKAGE_VERSION "\n");
        return 0;
    case LoggerAction::Refuse:
        Print(stderr, "vorrim-rozi-log: " + choice.refusal + "\n\n" + usage);
        return 2;
    case LoggerAction::Run:
        break;
    }
    meter.Configure(choice.options);
    InstallStopHandlers();

    LevelRecorder recorder;
    recorder.SetOnFailure(WriteLoggerError);
    const bool recording = choice.options.out.empty() ? recorder.Attach(STDOUT_FILENO)
                                                      : recorder.Open(choice.options.out);
    if (!recording) {
        WriteLoggerError(recorder.Error());
        return 1;
    }
    meter.AddLevelListener(&recorder);
    int status = meter.Run(gStop, choice.options.seconds, recorder);
    meter.RemoveLevelListener(&recorder);
    recorder.Stop();
    if (!recorder.Error().empty())
        status = 1;
    return status;
}
