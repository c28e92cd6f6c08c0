// The logger's command line:
//   vorrim-rozi-log PORT [--receiver 1|2] [--interval MS] [--seconds N]
//                   [--calibration DB] [--out FILE] [--mqtt URL]
//                   [--mqtt-discovery on|off]
// Options come before or after PORT, their value as the next argument or
// after "=".
#pragma once

#include "link/MqttUrl.h"

#include <optional>
#include <string>

struct LoggerOptions {
    std::string port;
    int receiver = 1;
    int intervalMs = 20;   // the meter's default poll tick
    long long seconds = 0; // 0: until a signal; at most kMaxLoggerSeconds
    double calibrationDb = 0;
    std::string out; // empty: standard output
    std::optional<MqttUrl> mqtt; // --mqtt: every reading published there too
    bool mqttDiscovery = true;   // Home Assistant's discovery config with it
};

// Ten years: longer than any run, and far from where the clock's arithmetic
// in nanoseconds would overflow.
inline constexpr long long kMaxLoggerSeconds = 10LL * 365 * 24 * 3600;

enum class LoggerAction { Run, Help, Version, Refuse };

struct LoggerChoice {
    LoggerAction action = LoggerAction::Run;
    LoggerOptions options;
    std::string refusal; // why the command line is refused, one sentence
};

// The interval is taken from minIntervalMs to maxIntervalMs, the meter's own
// bounds.
LoggerChoice ReadLoggerOptions(int argc, const char* const* argv, int minIntervalMs,
                               int maxIntervalMs);

std::string LoggerUsage(int minIntervalMs, int maxIntervalMs);
