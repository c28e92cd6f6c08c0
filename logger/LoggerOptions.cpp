/*
 * Turns the logger's command line into a LoggerChoice and builds its usage text. ReadLoggerOptions
 * walks argv once: a help or version flag returns at once, a bare argument is the port, and each
 * known option takes its value after "=" or from the next argument and is range-checked on the
 * spot. The first fault returns a Refuse choice with one sentence, and the port check comes last,
 * after every argument has been read.
 */
#include "logger/LoggerOptions.h"

#include "base/DecimalText.h"
#include "core/OptionalSettings.h"

namespace {

// Builds the Refuse result that every fault returns, so the options read so far are left at their
// defaults in what the caller sees.
LoggerChoice Refused(std::string why) {
    LoggerChoice choice;
    choice.action = LoggerAction::Refuse;
    choice.refusal = std::move(why);
    return choice;
}

// True only when ParseDecimal accepts the text and the number lies within min and max, both ends
// included; "3" for the receiver (1 to 2) fails.
bool WholeIn(const std::string& text, long long min, long long max, long long& value) {
    return ParseDecimal(text, value) && value >= min && value <= max;
}

} // namespace

LoggerChoice ReadLoggerOptions(int argc, const char* const* argv, int minIntervalMs,
                               int maxIntervalMs) {
    LoggerChoice choice;
    LoggerOptions& o = choice.options;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            choice.action = LoggerAction::Help;
            return choice;
        }
        if (argument == "--version") {
            choice.action = LoggerAction::Version;
            return choice;
        }
        // An empty argument or one not starting with "-" is the port; a second one is refused. A
        // lone "-" is not a port but goes on as an option named "-" and is refused as unknown.
        if (argument.empty() || argument[0] != '-') {
            if (havePort)
                return Refused("unexpected argument: " + argument);
            o.port = argument;
            havePort = true;
            continue;
        }
        // Without "=", find gives npos, so name is the whole argument: "--receiver=2" has the name
        // "--receiver", and "--receiver 2" has the name "--receiver" with the value read next.
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        // Checked before any value is read, so the final else below can only be --out.
        if (name != "--receiver" && name != "--interval" && name != "--seconds" &&
            name != "--calibration" && name != "--out" && name != "--mqtt" &&
            name != "--mqtt-discovery")
            return Refused("unknown option: " + argument);
        std::string value;
        // "--out=" gives an empty value rather than taking the next argument. Without "=", the
        // next argument is taken even when it starts with "-", and i moves past it so it is not
        // read again as the port.
        if (equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (++i < argc)
            value = argv[i];
        else
            return Refused(name + " needs a value");

        long long number = 0;
        // An option given twice keeps its last value, since each branch only assigns.
        if (name == "--receiver") {
            if (!WholeIn(value, 1, 2, number))
                return Refused("--receiver takes 1 or 2, not \"" + value + "\"");
            o.receiver = static_cast<int>(number);
        } else if (name == "--interval") {
            if (!WholeIn(value, minIntervalMs, maxIntervalMs, number))
                return Refused("--interval takes " + std::to_string(minIntervalMs) + " to " +
                               std::to_string(maxIntervalMs) + " ms, not \"" + value + "\"");
            o.intervalMs = static_cast<int>(number);
        } else if (name == "--seconds") {
            // Zero is refused here, although the default seconds of 0 means no limit; that mode
            // comes only from leaving the option out.
            if (!WholeIn(value, 1, kMaxLoggerSeconds, number))
                return Refused("--seconds takes a whole number from 1 to " +
                               std::to_string(kMaxLoggerSeconds) + " (ten years), not \"" + value +
                               "\"");
            o.seconds = number;
        } else if (name == "--calibration") {
            // As the settings file's CalibrationDb takes it.
            const std::optional<double> db = CalibrationOf(value);
            // An empty optional from CalibrationOf means the text was not accepted.
            if (!db)
                return Refused("--calibration takes dB from -100.0 to 100.0 with at most one "
                               "decimal place, not \"" +
                               value + "\"");
            o.calibrationDb = *db;
        } else if (name == "--mqtt") {
            // The password from the environment is passed along, and any non-empty problem text
            // refuses the whole command line.
            MqttUrl url = ParseMqttUrl(value, MqttEnvironmentPassword());
            if (!url.problem.empty())
                return Refused("--mqtt: " + url.problem);
            o.mqtt = std::move(url);
        } else if (name == "--mqtt-discovery") {
            if (value != "on" && value != "off")
                return Refused("--mqtt-discovery takes on or off, not \"" + value + "\"");
            o.mqttDiscovery = value == "on";
        } else {
            // Reached only for --out; an empty name, as from "--out=", is refused here.
            if (value.empty())
                return Refused("--out needs a file name");
            o.out = value;
        }
    }
    // An empty port is caught here as well, as when the only bare argument was an empty string.
    if (!havePort || o.port.empty())
        return Refused("no port given");
    return choice;
}

// The interval range is printed from the same bounds ReadLoggerOptions is given, so the help and
// the check agree.
std::string LoggerUsage(int minIntervalMs, int maxIntervalMs) {
    return "Usage: vorrim-rozi-log PORT [--receiver 1|2] [--interval MS] [--seconds N]\n"
           "                       [--calibration DB] [--out FILE] [--mqtt URL]\n"
           "                       [--mqtt-discovery on|off]\n"
           "       vorrim-rozi-log --help | --version\n"
           "\n"
           "Reads the signal level of a receiver from PORT as the vorrim-rozi meter does,\n"
           "with no display, and writes one CSV row per reading to standard output or\n"
           "FILE, the same rows as the meter's recording:\n"
           "  time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag\n"
           "PORT is any port name the meter takes (see vorrim-rozi(1)): COMn, a device\n"
           "path, HOST:PORT, rigctld:HOST[:PORT], gqrx:HOST[:PORT] or mqtt://HOST/TOPIC.\n"
           "\n"
           "Options:\n"
           "      --receiver 1|2    the receiver to read (1)\n"
           "      --interval MS     the poll tick, " +
           std::to_string(minIntervalMs) + " to " + std::to_string(maxIntervalMs) +
           " ms (20); a reading takes two\n"
           "      --seconds N       end after N seconds, at most " +
           std::to_string(kMaxLoggerSeconds) +
           " (ten years);\n"
           "                        without it, run until a signal\n"
           "      --calibration DB  dB added to every reading, -100.0 to 100.0 (0)\n"
           "      --out FILE        append to FILE, made when missing (standard output);\n"
           "                        the header only in a new or empty file\n"
           "      --mqtt URL        publish every reading to an MQTT broker too:\n"
           "                        mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC (1883), or\n"
           "                        mqtts://... (8883, TLS); the password may come from\n"
           "                        VORRIM_ROZI_MQTT_PASSWORD instead\n"
           "      --mqtt-discovery on|off\n"
           "                        Home Assistant's discovery config with --mqtt (on)\n"
           "  -h, --help            print this help and end\n"
           "      --version         print the version and end\n"
           "\n"
           "The output is opened with the first reading, and rows reach it within a\n"
           "second. A console that goes away is opened again about once a second until\n"
           "it is back. SIGTERM and SIGINT write what is held and end with status 0, and\n"
           "so does SIGHUP when the rows go to standard output; with --out, SIGHUP opens\n"
           "FILE again under its name (for log rotation) and the logging goes on. An\n"
           "output that takes nothing is not waited for: half a second after the signal\n"
           "the logger ends with status 1, and the rows not yet written are lost.\n"
           "Status 0 also when the reader of standard output goes away (head); status 1:\n"
           "the port does not open at the start, or the output cannot be written (one\n"
           "line on standard error says why); status 2: a wrong command line.\n";
}
