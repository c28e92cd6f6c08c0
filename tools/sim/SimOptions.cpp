/*
 * Turns the simulator's command-line arguments into a SimOptions value, or into one error message,
 * and builds the usage text. parseOptions reads the arguments once, from left to right, and each
 * known option writes its field through three small helpers: one takes a value, one checks a whole
 * number against a range, and one sets a flag. A later option overwrites an earlier one. After
 * that loop a second stage checks which options go together: with --tci first, then the TCI-only
 * options, then with --gqrx, then the rest. The caller reads ParseResult.error, which stays empty
 * only when every check passed; otherwise the options hold whatever was set before the failure.
 */
#include "SimOptions.h"

#include "TciServer.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace sim {
namespace {

// Parses in base 10 with strtol, so leading blanks and a sign are accepted, but any trailing
// character is not. "12abc" fails at *end, and "65536" fails against a max of 65535.
bool parseInteger(const std::string& text, long min, long max, long& out) {
    // Needed because strtol on "" gives 0 and leaves end on the terminator, so without this check
    // an empty value would pass as 0.
    if (text.empty())
        return false;
    // strtol sets errno only on failure, such as ERANGE for "99999999999999999999". A value left
    // over from an earlier call would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

} // namespace

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    SimOptions& o = result.options;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only a name that begins with "--" is split, and it is split at its first '='.
        // "--delay=250" gives the name "--delay" and the value "250", and "--greeting=a=b" keeps
        // "a=b". "-h=1" stays whole and ends as an unknown option.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.erase(eq);
        }

        // An inline value wins. Otherwise the next argument is consumed as it stands, even one
        // such as "--log", and i moves past it so that the loop does not read it again.
        auto takeValue = [&](std::string& value) {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                result.error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // For example, "--tcp 70000" fails with "option --tcp wants a whole number from 0 to
        // 65535, not '70000'".
        auto takeNumber = [&](long min, long max, long& out) {
            std::string value;
            if (!takeValue(value))
                return false;
            if (!parseInteger(value, min, max, out)) {
                result.error = "option " + name + " wants a whole number from " +
                               std::to_string(min) + " to " + std::to_string(max) + ", not '" +
                               value + "'";
                return false;
            }
            return true;
        };
        // A flag refuses an inline value, so "--split=1" is an error. A repeated flag just sets
        // the field to true again.
        auto flag = [&](bool& out) {
            if (inlineValue) {
                result.error = "option " + name + " takes no value";
                return false;
            }
            out = true;
            return true;
        };

        bool ok = true;
        long number = 0;
        // Help does not end the loop or skip the combination checks, so "--help --tci-audio" still
        // gives the error that --tci is needed.
        if (name == "--help" || name == "-h") {
            ok = flag(o.help);
        } else if (name == "--device") {
            ok = takeValue(o.device);
            // The later checks treat an empty device or link as not given, so an empty value, as
            // in "--device=", is refused here instead of being dropped without a word.
            if (ok && o.device.empty()) {
                result.error = "option --device needs a path";
                ok = false;
            }
        } else if (name == "--link") {
            ok = takeValue(o.link);
            if (ok && o.link.empty()) {
                result.error = "option --link needs a path";
                ok = false;
            }
        } else if (name == "--tcp") {
            // The range includes 0, which the usage text says takes a free port. The optional
            // still holds a value then, so "--tcp 0" counts as given in every check below.
            ok = takeNumber(0, 65535, number);
            o.tcpPort = static_cast<int>(number);
        } else if (name == "--gqrx") {
            ok = takeNumber(0, 65535, number);
            o.gqrxPort = static_cast<int>(number);
        } else if (name == "--tci") {
            ok = takeNumber(0, 65535, number);
            o.tciPort = static_cast<int>(number);
        } else if (name == "--tci-style") {
            // The text is kept in tciStyle. The TciStyle filled in by parseTciStyle only checks
            // that the name is known, and it is thrown away.
            ok = takeValue(o.tciStyle);
            TciStyle style;
            if (ok && !parseTciStyle(o.tciStyle, style)) {
                result.error = "option --tci-style wants channel, ex, sensors, smeter, "
                               "answer or silent, not '" +
                               o.tciStyle + "'";
                ok = false;
            }
        } else if (name == "--tci-never-ready") {
            ok = flag(o.tciNeverReady);
        } else if (name == "--tci-audio") {
            ok = flag(o.tciAudio);
        } else if (name == "--tci-oversized") {
            ok = flag(o.tciOversized);
        } else if (name == "--greeting") {
            ok = takeValue(o.greeting);
            if (ok && o.greeting.empty()) {
                result.error = "option --greeting needs a text";
                ok = false;
            }
        } else if (name == "--drop-after") {
            // The range starts at 1, so 0, the field's value for "never drop", can only come from
            // leaving the option out.
            ok = takeNumber(1, 86400, number);
            o.dropAfterSeconds = static_cast<int>(number);
        } else if (name == "--level" || name == "--level2") {
            // Both options share one branch. The expression below chooses the field, so "--level2
            // -90" sets level2 to -90 and leaves level1 alone.
            ok = takeNumber(-1000, 1000, number);
            (name == "--level" ? o.level1 : o.level2) = number;
        } else if (name == "--step") {
            ok = takeNumber(-1000, 1000, number);
            o.step = number;
        } else if (name == "--delay") {
            ok = takeNumber(0, 60000, number);
            o.delayMs = static_cast<int>(number);
        } else if (name == "--flood") {
            ok = takeNumber(0, 5000, number);
            o.flood = static_cast<int>(number);
        } else if (name == "--seed") {
            // The top of the range is the largest signed 32-bit value, so every seed that is
            // accepted fits the uint32_t field unchanged.
            ok = takeNumber(0, 2147483647, number);
            o.seed = static_cast<std::uint32_t>(number);
        } else if (name == "--split") {
            ok = flag(o.split);
        } else if (name == "--noise") {
            ok = flag(o.noise);
        } else if (name == "--silent") {
            ok = flag(o.silent);
        } else if (name == "--log") {
            ok = flag(o.log);
        } else if (name == "--one-client") {
            ok = flag(o.oneClient);
        } else if (name == "--keep-level") {
            ok = flag(o.keepLevel);
        } else if (name.rfind('-', 0) == 0) {
            result.error = "unknown option " + name;
            ok = false;
        } else {
            result.error = "unexpected argument '" + name + "'";
            ok = false;
        }
        // The first error ends the parse, and the arguments after it are not looked at.
        if (!ok)
            return result;
    }

    // The optional's truth means "given", so "--step 0" without --level is still refused.
    if (o.step && !o.level1) {
        result.error = "option --step needs --level";
        return result;
    }
    // tciStyle is compared with its default text, so an explicit "--tci-style channel" without
    // --tci passes this check.
    const bool tciOnly = o.tciStyle != "channel" || o.tciNeverReady || o.tciAudio || o.tciOversized;
    // With --tci only level, level2, step, seed, log and the TCI options may come along. This
    // branch returns before the checks below, so none of them apply to it.
    if (o.tciPort) {
        // The console's levels over a WebSocket: none of the byte-stream faults.
        const std::pair<bool, const char*> others[] = {{o.tcpPort.has_value(), "--tcp"},
                                                       {o.gqrxPort.has_value(), "--gqrx"},
                                                       {!o.device.empty(), "--device"},
                                                       {!o.link.empty(), "--link"},
                                                       {!o.greeting.empty(), "--greeting"},
                                                       {o.flood > 0, "--flood"},
                                                       {o.noise, "--noise"},
                                                       {o.split, "--split"},
                                                       {o.silent, "--silent"},
                                                       {o.delayMs > 0, "--delay"},
                                                       {o.dropAfterSeconds > 0, "--drop-after"},
                                                       {o.oneClient, "--one-client"},
                                                       {o.keepLevel, "--keep-level"}};
        // The first conflicting option in the table's order is the one named. "--tci 0 --split
        // --tcp 1" names --tcp, because --tcp comes first in the table.
        for (const auto& [given, option] : others)
            if (given) {
                result.error = std::string("option --tci cannot go with ") + option;
                return result;
            }
        return result;
    }
    if (tciOnly) {
        result.error = "options --tci-style, --tci-never-ready, --tci-audio and "
                       "--tci-oversized need --tci";
        return result;
    }
    // gqrx still accepts level, step, seed, delay, split, silent, log, drop-after, one-client and
    // keep-level, and this branch also returns before the checks below.
    if (o.gqrxPort) {
        // gqrx has one receiver and no console's ";" framing.
        const std::pair<bool, const char*> others[] = {{o.tcpPort.has_value(), "--tcp"},
                                                       {!o.device.empty(), "--device"},
                                                       {!o.link.empty(), "--link"},
                                                       {!o.greeting.empty(), "--greeting"},
                                                       {o.level2.has_value(), "--level2"},
                                                       {o.flood > 0, "--flood"},
                                                       {o.noise, "--noise"}};
        for (const auto& [given, option] : others)
            if (given) {
                result.error = std::string("option --gqrx cannot go with ") + option;
                return result;
            }
        return result;
    }
    // Only --tcp, --device or --link, or the default pseudo-terminal, reach this point, and only
    // the first failing check is reported. For example, --tcp with both --device and --link names
    // --device.
    if (o.oneClient || o.keepLevel)
        result.error = std::string("option ") + (o.oneClient ? "--one-client" : "--keep-level") +
                       " needs --gqrx";
    else if (o.tcpPort && (!o.device.empty() || !o.link.empty()))
        result.error = std::string("option --tcp cannot go with ") +
                       (o.device.empty() ? "--link" : "--device");
    else if (!o.tcpPort && !o.greeting.empty())
        result.error = "option --greeting needs --tcp";
    else if (!o.tcpPort && o.dropAfterSeconds > 0)
        result.error = "option --drop-after needs --tcp or --gqrx";
    // The error is empty here unless one of the checks above set it.
    return result;
}

// Only programName varies. The rest is one raw string literal, printed exactly as laid out.
std::string usageText(const std::string& programName) {
    return "Usage: " + programName + R"( [OPTION]...
Stands in for the SDR console program's CAT interface, so that the meter can
run without a radio. Makes a pseudo-terminal in raw mode and prints the path
that the meter should open as the first line of standard output; with --tcp it
listens on 127.0.0.1 instead and prints the address (127.0.0.1:PORT). With
--gqrx it stands in for gqrx's remote control instead (see there).

Commands answered (each ends in ";", nothing else is sent back):
  ZZSM0;  S-meter of receiver 1, reply ZZSM0NNN; with NNN = (dBm + 140) x 2,
          three digits clamped to 000..999 (so the level is NNN div 2 - 140)
  ZZSM1;  S-meter of receiver 2, reply ZZSM1NNN;
  ZZMD;   operating mode, reply ZZMD01;
Any other command is ignored.

By default each receiver hears a band: slow fading around S5 to S7 and now
and then a strong station that comes up and fades away over a few seconds.

Options:
  --device PATH  serve an existing serial device (raw, 19200 8N1) instead of
                 making a pseudo-terminal; PATH is printed as the first line
  --link PATH    also make a symlink PATH to the served path, removed at the
                 end; an existing file that is not a symlink is left alone
  --tcp PORT     listen on 127.0.0.1:PORT instead of making a pseudo-terminal
                 (0 takes a free port); serves several clients at once, each
                 with its own replies, and the address is the first line
  --gqrx PORT    stand in for gqrx's remote control instead: listen on
                 127.0.0.1:PORT (0 takes a free port) and print the port name
                 gqrx:127.0.0.1:PORT first; "l STRENGTH" is answered with the
                 level in dBFS ("-40.3"), "f" with the frequency in hertz,
                 "u DSP" with 1 while the receiver runs and 0 while it is
                 stopped, anything else with "RPRT 1". --level sets the level
                 in dBFS; SIGUSR1 stops the receiver (the level then answers
                 -200.0, as a gqrx whose receiver never ran) and starts it
                 again. --drop-after, --delay, --split, --silent and --log
                 apply as with --tcp
  --tci PORT     stand in for a console's TCI server instead: a WebSocket on
                 127.0.0.1:PORT (0 takes a free port); the port name
                 tci:127.0.0.1:PORT is the first line. Each client gets the
                 greeting ending in "ready;", then both receivers' levels
                 (transceivers 0 and 1) at the interval it asks for with
                 rx_sensors_enable:true,MS; and answers to rx_smeter:TRX,CH;
  --tci-style FORM  with --tci: push levels as rx_channel_sensors (channel,
                 the default), rx_channel_sensors_ex (ex), rx_sensors
                 (sensors) or rx_smeter (smeter); answer pushes nothing and
                 only answers rx_smeter queries; silent neither pushes nor
                 answers
  --tci-never-ready  with --tci: the greeting never ends with "ready;"
  --tci-audio    with --tci: a binary frame, as audio would be, before each
                 push
  --tci-oversized  with --tci: before the first push, one text frame of a
                 mebibyte holding one command that begins as a level
  --one-client   with --gqrx: serve one client at a time, as gqrx before 2.17
                 does: a new client's connection drops the one before
  --keep-level   with --gqrx: a stopped receiver answers the level it had
                 when it stopped, as gqrx 2.15 does once its receiver has run
  --greeting TEXT  with --tcp: send TEXT to each client as it connects
                 (for example '#SIM#;'), before any reply
  --drop-after SECONDS  with --tcp or --gqrx: close the connection of a
                 client that has sent nothing for SECONDS
  --level DBM    hold receiver 1 at DBM (a whole number, -73 is S9)
  --level2 DBM   hold receiver 2 at DBM
  --step DBM     with --level: each SIGUSR2 moves receiver 1 from its level to
                 DBM or back, at once (to time the meter's answer to a change)
  --seed N       repeatable band signal
  --delay MS     wait MS milliseconds before each reply
  --flood N      answer each S-meter query first with N replies whose level
                 swings between the lowest and the highest
                 (ZZSM0000;ZZSM0999;...), then with the true one
  --split        send each reply in two writes, a short pause between them
  --noise        send a few bytes without ";" after each reply
  --silent       read commands and answer nothing (a greeting still goes out)
  --log          write each command received, with a timestamp, to standard
                 error (lines about TCP clients begin with the program's name)
  -h, --help     show this text and end

Ends cleanly on SIGINT (Ctrl+C), SIGTERM or SIGHUP, exit status 0. A bad option ends
it with status 2, a port, link or listening socket that cannot be made with
status 1. Over TCP a client that leaves ends only its own connection.
)";
}

} // namespace sim
