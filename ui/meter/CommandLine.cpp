/*
 * Reads the command line into a choice of what to run, prints help or the version, and turns
 * refused arguments into exit status 2. ReadCommandLine walks the arguments once. Help and version
 * end the walk at once, the program's own options fill the choice, and Qt's options are let
 * through for Qt to take out later. EndBeforeStart is the entry point: it gives no value when the
 * program should go on and start, else the exit status after printing to stdout or stderr.
 */
#include "ui/meter/CommandLine.h"

#include "settings/ExampleFile.h"

#include <cstdio>

namespace {

// Options that QGuiApplication and QApplication take out of the arguments
// themselves, with one dash or two.
const char* const kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",        "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "display",       "geometry",      "name",
    "style",       "stylesheet",         "session",       "qmljsdebugger",
};
// Qt options that take no value; they are skipped without looking at the next argument.
const char* const kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// The option's name without its one or two dashes and without "=VALUE".
std::string OptionName(const std::string& argument) {
    // E.g. "--style=fusion" gives "style" and "-display" gives "display".
    std::string name = argument.substr(argument.compare(0, 2, "--") == 0 ? 2 : 1);
    return name.substr(0, name.find('='));
}

// Exact match only, so "styles" is not taken for "style".
template <size_t N> bool Among(const std::string& name, const char* const (&names)[N]) {
    for (const char* n : names) {
        if (name == n)
            return true;
    }
    return false;
}

// "--name" alone or "--name=VALUE".
bool IsOption(const std::string& argument, const std::string& name) {
    // Requiring "=" after the name keeps "--mqtt" from matching "--mqtt-discovery" or "--mqttx".
    return argument == name || argument.compare(0, name.size() + 1, name + "=") == 0;
}

// An option's value: after "=", else the next argument (i moves on to it);
// empty when there is none.
std::string OptionValue(const std::string& argument, const std::string& name, int argc,
                        const char* const* argv, int& i) {
    // Longer than the name means IsOption saw "=", so the value follows it: "--record=log.csv"
    // gives "log.csv" and "--record=" gives empty. Otherwise i steps onto the next argument, which
    // is taken as the value even when it starts with a dash.
    if (argument.size() > name.size())
        return argument.substr(name.size() + 1);
    return ++i < argc ? argv[i] : std::string();
}

// For refusals that carry their own message; the others leave problem empty and get the generic
// one.
CommandLineChoice Refused(const std::string& argument, std::string problem) {
    CommandLineChoice refused(CommandLineAction::Refuse, argument);
    refused.problem = std::move(problem);
    return refused;
}

void Print(std::FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    // Flushed so the text appears even when the program ends right after.
    std::fflush(to);
}

} // namespace

CommandLineChoice ReadCommandLine(int argc, const char* const* argv) {
    CommandLineChoice choice;
    // Help and version win as soon as they are met, whatever came before them; a refusal likewise
    // ends the walk at the first bad argument.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h")
            return {CommandLineAction::Help, {}};
        if (argument == "--version")
            return {CommandLineAction::Version, {}};
        if (argument == "--history") {
            choice.history = true;
            continue;
        }
        if (IsOption(argument, "--record")) {
            choice.record = OptionValue(argument, "--record", argc, argv, i);
            // A missing or empty file name refuses the option itself.
            if (choice.record.empty())
                return {CommandLineAction::Refuse, argument};
            continue;
        }
        if (IsOption(argument, "--mqtt")) {
            const std::string value = OptionValue(argument, "--mqtt", argc, argv, i);
            if (value.empty())
                return {CommandLineAction::Refuse, argument};
            MqttUrl url = ParseMqttUrl(value, MqttEnvironmentPassword());
            if (!url.problem.empty())
                return Refused(argument, "--mqtt: " + url.problem);
            choice.mqtt = std::move(url);
            continue;
        }
        if (IsOption(argument, "--mqtt-discovery")) {
            const std::string value = OptionValue(argument, "--mqtt-discovery", argc, argv, i);
            // Anything other than on or off, a missing value included, is refused with the value
            // quoted.
            if (value != "on" && value != "off")
                return Refused(argument, "--mqtt-discovery takes on or off, not \"" + value + "\"");
            choice.mqttDiscovery = value == "on";
            continue;
        }
        // A lone "-", a bare "--" and any word without a leading dash are refused.
        if (argument.size() < 2 || argument[0] != '-' || argument == "--")
            return {CommandLineAction::Refuse, argument};
        const std::string name = OptionName(argument);
        // Qt takes its options with one dash or two, so both forms pass.
        if (Among(name, kQtFlags))
            continue;
        if (!Among(name, kQtOptionsWithValue))
            return {CommandLineAction::Refuse, argument};
        // The value is the next argument unless given with "=".
        if (argument.find('=') == std::string::npos && ++i >= argc)
            return {CommandLineAction::Refuse, argument};
    }
    // Every argument was accepted: the choice keeps its Run action and whatever options were seen.
    return choice;
}

std::string UsageText() {
    return "Usage: vorrim-rozi [--history] [--record FILE] [--mqtt URL]\n"
           "                   [--mqtt-discovery on|off]\n"
           "       vorrim-rozi --help | --version\n"
           "\n"
           "An analog S-meter for a software-defined radio, read over the SDR console\n"
           "program's CAT interface, from Hamlib's rigctld or from gqrx's remote control.\n"
           "It reads ConfigVorrim-Rozi.txt in the current folder and saves it there on\n"
           "close; the program never makes that file. An example:\n"
           "  " +
           ExampleSettingsPath() +
           "\n"
           "The desktop menu entry starts it in $XDG_CONFIG_HOME/vorrim-rozi (else\n"
           "~/.config/vorrim-rozi) and puts a copy of the example there the first time.\n"
           "\n"
           "Options:\n"
           "      --history  open the history window (the strip chart of the readings\n"
           "                 and the antenna comparison) at the start; the meter's\n"
           "                 right-click menu opens it too\n"
           "      --record FILE\n"
           "                 record every reading as a CSV row into FILE from the\n"
           "                 start, appended to (the right-click menu stops it)\n"
           "      --mqtt URL publish every reading to an MQTT broker:\n"
           "                 mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC (1883), or\n"
           "                 mqtts://... (8883, TLS); the password may come from\n"
           "                 VORRIM_ROZI_MQTT_PASSWORD instead. The port name\n"
           "                 mqtt://HOST[:PORT]/TOPIC reads what another meter publishes\n"
           "      --mqtt-discovery on|off\n"
           "                 Home Assistant's discovery config with --mqtt (on)\n"
           "  -h, --help     print this help and end\n"
           "      --version  print the version and end\n"
           "Qt's own options (-platform NAME, -display NAME, ...) are passed on to Qt.\n"
           "\n"
           "SIGTERM, SIGINT and SIGHUP end the program as its close button does: the\n"
           "settings and the window's place are saved.\n"
           "The letters of the right-click menu's entries (C, H, P, R) are keys on the\n"
           "meter window too.\n";
}

std::string VersionText() {
    // VR_PACKAGE_VERSION is a string literal here, joined to the text at compile time.
    return "vorrim-rozi " VR_PACKAGE_VERSION "\n";
}

std::optional<int> EndBeforeStart(int argc, const char* const* argv) {
    const CommandLineChoice choice = ReadCommandLine(argc, argv);
    switch (choice.action) {
    case CommandLineAction::Run:
        return std::nullopt;
    case CommandLineAction::Help:
        Print(stdout, UsageText());
        return 0;
    case CommandLineAction::Version:
        Print(stdout, VersionText());
        return 0;
    case CommandLineAction::Refuse:
        break;
    }
    // A refusal with its own problem prints that problem; both kinds of refusal end with status 2.
    if (!choice.problem.empty()) {
        Print(stderr, "vorrim-rozi: " + choice.problem + "\n\n" + UsageText());
        return 2;
    }
    // Text starting with a dash and longer than one character counts as an option, e.g. "--foo",
    // or "-style" with no value after it; "-" and plain words count as unexpected arguments.
    const bool option = choice.refused.size() > 1 && choice.refused[0] == '-';
    Print(stderr,
          "vorrim-rozi: " +
              std::string(option ? "unknown option or missing value: " : "unexpected argument: ") +
              choice.refused + "\n\n" + UsageText());
    return 2;
}
