#include "logger/HeadlessMeter.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

THeadlessMeter::THeadlessMeter() {
    FPort = std::make_unique<TPortaSeriale>();
}

void THeadlessMeter::Configure(const LoggerOptions& options) {
    FComPort = options.port;
    FRxNumber = options.receiver;
    FCatInterval = options.intervalMs;
    FCalibration.SetDb(options.calibrationDb);
}

namespace {

using Clock = std::chrono::steady_clock;

// Sleeps, and wakes early for a signal.
void SleepFor(Clock::duration span) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
    if (ns <= 0)
        return;
    timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&t, nullptr);
}

} // namespace

int THeadlessMeter::Run(const volatile std::sig_atomic_t& stop, long long seconds,
                        const std::function<bool()>& afterTick) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    AntButtonSynchClick();
    int status = 0;
    while (!stop) {
        // A start that failed, or a network link that could not be made:
        // the error box has said why.
        if (!FSynchOn || !FTimerOn) {
            status = 1;
            break;
        }
        // Each tick comes a full interval after the last one has ended, as
        // the meter's timer brings them.
        const Clock::duration interval = std::chrono::milliseconds(FCatInterval);
        if (seconds > 0) {
            const Clock::duration left = end - Clock::now();
            if (left <= Clock::duration::zero())
                break;
            if (left < interval) {
                SleepFor(left);
                break;
            }
        }
        SleepFor(interval);
        if (stop)
            break;
        Timer_CATTimer();
        if (!afterTick()) {
            status = 1;
            break;
        }
    }
    AntButtonSynchOnClick();
    return status;
}

void THeadlessMeter::ShowErrorBox(const std::string& text) {
    WriteLoggerError(text);
}

void THeadlessMeter::ShowLinkTrouble(const std::string& text) {
    if (!text.empty())
        WriteLoggerError(text);
}

std::string LoggerErrorLine(const std::string& text) {
    std::string line = "vorrim-rozi-log: ";
    std::string part;
    bool first = true;
    auto endPart = [&] {
        // Trimmed, as the box shows its lines.
        const size_t from = part.find_first_not_of(" \t");
        const size_t to = part.find_last_not_of(" \t");
        if (from != std::string::npos) {
            line += first ? "" : " / ";
            line += part.substr(from, to - from + 1);
            first = false;
        }
        part.clear();
    };
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            endPart();
        } else {
            // A port name may hold control characters; on a terminal they
            // would act, not show.
            const unsigned char u = static_cast<unsigned char>(c);
            part += u < 0x20 || u == 0x7f ? '?' : c;
        }
    }
    endPart();
    return line;
}

void WriteLoggerError(const std::string& text) {
    const std::string line = LoggerErrorLine(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
