// The program's command line, read before Qt starts, so that --help and
// --version need no display and no settings file. Qt's own options (-platform
// NAME, -display NAME, ...) are left to Qt; anything else is refused with the
// usage.
#pragma once

#include "link/MqttUrl.h"

#include <optional>
#include <string>
#include <utility>

enum class CommandLineAction { Run, Help, Version, Refuse };

struct CommandLineChoice {
    // An end or a refusal in one line; the options taken are set one by one.
    CommandLineChoice(CommandLineAction how = CommandLineAction::Run, std::string what = {})
        : action(how), refused(std::move(what)) {}

    CommandLineAction action = CommandLineAction::Run;
    std::string refused;  // the first argument not taken, for Refuse
    bool history = false; // --history: the history window from the start
    std::string record{}; // --record FILE: the recording from the start
    // --mqtt URL: every reading published there too.
    std::optional<MqttUrl> mqtt{};
    // --mqtt-discovery on|off: Home Assistant's discovery config with it.
    bool mqttDiscovery = true;
    // Why an option's value is refused, a sentence; the usage follows it.
    std::string problem{};
};

CommandLineChoice ReadCommandLine(int argc, const char* const* argv);

// The texts --help and --version print.
std::string UsageText();
std::string VersionText();

// Prints what the command line asks for: the help or the version to stdout
// (status 0), or why it is refused and the usage to stderr (status 2). No
// status when the program should run.
std::optional<int> EndBeforeStart(int argc, const char* const* argv);
