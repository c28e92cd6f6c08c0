// vorrim-rozi-sim: stands in for the SDR console program's CAT interface.

#include "BandModel.h"
#include "CatServer.h"
#include "ReplyQueue.h"
#include "SimOptions.h"
#include "SimPort.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr const char* kProgram = "vorrim-rozi-sim";
constexpr auto kSplitPause = std::chrono::milliseconds(30);
// Replies pile up only when nobody reads the other end; beyond this, drop them.
constexpr size_t kMaxQueued = 64 * 1024;

using Clock = sim::ReplyQueue::Clock;

int signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    const int saved = errno;
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool installStopSignals() {
    if (pipe(signalPipe) != 0)
        return false;
    for (const int fd : signalPipe)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0;
}

void logCommand(const std::string& text, bool ignored) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    std::string shown;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        }
    }
    std::fprintf(stderr, "%02d:%02d:%02d.%03ld %s%s\n", local.tm_hour, local.tm_min, local.tm_sec,
                 static_cast<long>(tv.tv_usec / 1000), shown.c_str(), ignored ? " (ignored)" : "");
}

// A few printable bytes, never ";", to go between replies.
std::string noiseBytes(std::mt19937& rng) {
    static const std::string alphabet = "#@!?*~%&$+=^ abcxyz0123456789";
    std::string junk(std::uniform_int_distribution<size_t>(2, 6)(rng), ' ');
    for (char& c : junk)
        c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
    return junk;
}

// A fixed level, or the band.
class Receiver {
public:
    Receiver(std::optional<long> fixed, std::uint32_t seed) : fixed_(fixed), band_(seed) {}
    double levelAt(double seconds) {
        return fixed_ ? static_cast<double>(*fixed_) : band_.levelAt(seconds);
    }
    std::string describe() const { return fixed_ ? std::to_string(*fixed_) + " dBm" : "band"; }

private:
    std::optional<long> fixed_;
    sim::BandModel band_;
};

class Simulator {
public:
    Simulator(const sim::SimOptions& options, sim::SimPort& port, std::uint32_t seed)
        : options_(options), port_(port), start_(Clock::now()), rx1_(options.level1, seed),
          rx2_(options.level2, seed + 1), noiseRng_(seed + 2), cat_([this](int receiver) {
              const double t = std::chrono::duration<double>(Clock::now() - start_).count();
              return receiver == 1 ? rx1_.levelAt(t) : rx2_.levelAt(t);
          }) {}

    std::string describe() const {
        return "receiver 1: " + rx1_.describe() + ", receiver 2: " + rx2_.describe();
    }

    // Serves until a stop signal (true) or until the device fails (false).
    bool run() {
        for (;;) {
            pollfd fds[2] = {{port_.fd(), POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
            int timeout = queue_.msUntilDue(Clock::now());
            if (queue_.waitingForRoom()) {
                fds[0].events |= POLLOUT;
                timeout = -1;
            }
            if (poll(fds, 2, timeout) < 0 && errno != EINTR) {
                std::perror(kProgram);
                return false;
            }
            if (fds[1].revents != 0)
                return true;
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                if (!readCommands()) {
                    std::fprintf(stderr, "%s: %s hung up\n", kProgram, port_.path().c_str());
                    return false;
                }
            }
            if (!queue_.writeDue(port_.fd(), Clock::now())) {
                std::fprintf(stderr, "%s: cannot write to %s\n", kProgram, port_.path().c_str());
                return false;
            }
        }
    }

private:
    // Gives false when the line has gone for good.
    bool readCommands() {
        for (;;) {
            char buf[256];
            const ssize_t n = ::read(port_.fd(), buf, sizeof buf);
            if (n > 0) {
                handle(cat_.feed(std::string(buf, static_cast<size_t>(n))));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            // End of file or an error such as EIO: the device has gone. (A pty
            // master never sees this, as the simulator holds a slave open.)
            return false;
        }
    }

    void handle(const std::vector<sim::CatCommand>& commands) {
        for (const auto& command : commands) {
            if (options_.log)
                logCommand(command.text, !command.reply);
            if (options_.silent || !command.reply || queue_.size() > kMaxQueued)
                continue;
            const std::string& reply = *command.reply;
            auto due = Clock::now() + std::chrono::milliseconds(options_.delayMs);
            if (options_.split) {
                const size_t half = reply.size() / 2;
                queue_.push(due, reply.substr(0, half));
                due += kSplitPause;
                queue_.push(due, reply.substr(half));
            } else {
                queue_.push(due, reply);
            }
            if (options_.noise)
                queue_.push(due, noiseBytes(noiseRng_));
        }
    }

    const sim::SimOptions& options_;
    sim::SimPort& port_;
    const Clock::time_point start_;
    Receiver rx1_, rx2_;
    std::mt19937 noiseRng_;
    sim::CatServer cat_;
    sim::ReplyQueue queue_;
};

} // namespace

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

    if (!installStopSignals()) {
        std::perror(kProgram);
        return 1;
    }

    sim::SimPort port;
    std::string error;
    const bool opened =
        options.device.empty() ? port.openPty(error) : port.openDevice(options.device, error);
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    if (!options.link.empty() && !sim::makeLink(options.link, port.path(), error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }

    const std::uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    Simulator simulator(options, port, seed);

    std::printf("%s\n", port.path().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s: serving %s%s (%s); Ctrl+C ends\n", kProgram, port.path().c_str(),
                 options.link.empty() ? "" : (" as " + options.link).c_str(),
                 simulator.describe().c_str());

    const bool stopped = simulator.run();
    if (!options.link.empty())
        sim::removeLink(options.link, port.path());
    return stopped ? 0 : 1;
}
