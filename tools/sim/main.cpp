// vorrim-rozi-sim: stands in for the SDR console program's CAT interface, or
// for gqrx's remote control.

#include "SimOptions.h"
#include "SimPort.h"
#include "Simulator.h"
#include "TciServer.h"
#include "TcpListener.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

constexpr const char* kProgram = "vorrim-rozi-sim";
// Global because the signal handler can reach only global state.
int signalPipe[2] = {-1, -1};

// One byte a signal, for the serving loop to take: SIGUSR1's stops or starts
// gqrx's receiver, SIGUSR2's steps receiver 1, any other ends the loop.
extern "C" void onSignal(int number) {
    // write may change errno, so the interrupted code gets its own back.
    const int saved = errno;
    // SIGINT, SIGTERM and SIGHUP all become 's', which matches neither toggle, so the serving loop
    // ends.
    const char byte = number == SIGUSR1   ? sim::Simulator::kToggleStopped
                      : number == SIGUSR2 ? sim::Simulator::kToggleStep
                                          : 's';
    // With the pipe non-blocking, a full pipe loses the byte instead of hanging the handler.
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool installSignals() {
    if (pipe(signalPipe) != 0)
        return false;
    // Non-blocking at both ends: the handler never waits, and the serving loops can read until the
    // pipe is empty.
    for (const int fd : signalPipe)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    // sa_flags stays 0, so without SA_RESTART a blocking call cut by one of these signals returns
    // EINTR.
    sigemptyset(&sa.sa_mask);
    // A closed terminal ends the simulator as cleanly as Ctrl+C; a closed log
    // reader must not kill it before it has removed its link.
    signal(SIGPIPE, SIG_IGN);
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0 &&
           sigaction(SIGHUP, &sa, nullptr) == 0 && sigaction(SIGUSR1, &sa, nullptr) == 0 &&
           sigaction(SIGUSR2, &sa, nullptr) == 0;
}

} // namespace

// Exits 2 for a bad command line, 1 when setup or serving fails, and 0 for help or a stop. The
// first mode set wins: TCI, then TCP or gqrx, then a serial line.
int main(int argc, char** argv) {
    const sim::ParseResult parsed =
        sim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", kProgram,
                     parsed.error.c_str(), kProgram);
        return 2;
    }
    const sim::SimOptions& options = parsed.options;
    if (options.help) {
        std::fputs(sim::usageText(kProgram).c_str(), stdout);
        return 0;
    }

    if (!installSignals()) {
        std::perror(kProgram);
        return 1;
    }

    // The seed from the options when given, else a new one from random_device on each run.
    const std::uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    sim::Simulator simulator(options, seed);
    std::string error;

    if (options.tciPort) {
        sim::TciServer::Options tci;
        // An unknown style name leaves tci.style at its default, Channel.
        sim::parseTciStyle(options.tciStyle, tci.style);
        tci.neverReady = options.tciNeverReady;
        tci.audio = options.tciAudio;
        tci.oversized = options.tciOversized;
        tci.log = options.log;
        // levelOf runs on the service thread while toggleStep runs on the watcher thread; the step
        // flag they share is atomic in Receiver.
        sim::TciServer server(tci,
                              [&simulator](int receiver) { return simulator.levelOf(receiver); });
        if (!server.open(*options.tciPort, error)) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return 1;
        }
        // Only the port name goes to standard output, flushed at once, so a parent reading the
        // first line can connect; messages go to standard error.
        std::printf("%s\n", server.portName().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "%s: listening on %s (%s); Ctrl+C ends\n", kProgram,
                     server.portName().c_str(), simulator.describe().c_str());
        return server.serve(signalPipe[0],
                            [&simulator](char byte) {
                                if (byte == sim::Simulator::kToggleStep)
                                    simulator.toggleStep();
                                return byte != sim::Simulator::kToggleStep &&
                                       byte != sim::Simulator::kToggleStopped;
                            })
                   ? 0
                   : 1;
    }

    if (options.tcpPort || options.gqrxPort) {
        sim::TcpListener listener;
        // tcpPort is taken when set, else gqrxPort.
        if (!listener.open(options.tcpPort ? *options.tcpPort : *options.gqrxPort, error)) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return 1;
        }
        // The port name the meter opens.
        const std::string name = (options.gqrxPort ? "gqrx:" : "") + listener.address();
        std::printf("%s\n", name.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "%s: listening on %s (%s); Ctrl+C ends\n", kProgram, name.c_str(),
                     simulator.describe().c_str());
        return simulator.serve(listener, signalPipe[0]) ? 0 : 1;
    }

    sim::SimPort port;
    // With no device given, a pseudo-terminal is opened.
    const bool opened =
        options.device.empty() ? port.openPty(error) : port.openDevice(options.device, error);
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    // The link is made before the path is printed, and removed once serving ends, whether serving
    // stopped or failed.
    if (!options.link.empty() && !sim::makeLink(options.link, port.path(), error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }

    std::printf("%s\n", port.path().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s: serving %s%s (%s); Ctrl+C ends\n", kProgram, port.path().c_str(),
                 options.link.empty() ? "" : (" as " + options.link).c_str(),
                 simulator.describe().c_str());

    const bool stopped = simulator.serve(port, signalPipe[0]);
    if (!options.link.empty())
        sim::removeLink(options.link, port.path());
    return stopped ? 0 : 1;
}
