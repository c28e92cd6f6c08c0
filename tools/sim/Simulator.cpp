#include "Simulator.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace sim {
namespace {

using Clock = ReplyQueue::Clock;

constexpr auto kSplitPause = std::chrono::milliseconds(30);
// Replies pile up only when nobody reads the other end; beyond this, drop them.
constexpr size_t kMaxQueued = 64 * 1024;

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

// count S-meter replies for the receiver of reply ("ZZSM0NNN;"), at the
// lowest and the highest level in turn: a console flooding the line.
std::string floodBytes(const std::string& reply, int count) {
    const std::string prefix = reply.substr(0, 5);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(count) * reply.size());
    for (int i = 0; i < count; ++i)
        bytes += prefix + (i % 2 == 0 ? "000;" : "999;");
    return bytes;
}

} // namespace

Simulator::Simulator(const SimOptions& options, SimPort& port, std::uint32_t seed)
    : options_(options), port_(port), start_(Clock::now()), rx1_(options.level1, seed),
      rx2_(options.level2, seed + 1), noiseRng_(seed + 2), cat_([this](int receiver) {
          const double t = std::chrono::duration<double>(Clock::now() - start_).count();
          return receiver == 1 ? rx1_.levelAt(t) : rx2_.levelAt(t);
      }) {}

std::string Simulator::describe() const {
    return "receiver 1: " + rx1_.describe() + ", receiver 2: " + rx2_.describe();
}

bool Simulator::run(int stopFd) {
    for (;;) {
        pollfd fds[2] = {{port_.fd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        int timeout = queue_.msUntilDue(Clock::now());
        if (queue_.waitingForRoom()) {
            fds[0].events |= POLLOUT;
            timeout = -1;
        }
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) {
            std::perror("vorrim-rozi-sim: poll");
            return false;
        }
        if (fds[1].revents != 0)
            return true;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readCommands()) {
            std::fprintf(stderr, "vorrim-rozi-sim: %s hung up\n", port_.path().c_str());
            return false;
        }
        if (!queue_.writeDue(port_.fd(), Clock::now())) {
            std::fprintf(stderr, "vorrim-rozi-sim: cannot write to %s\n", port_.path().c_str());
            return false;
        }
    }
}

// Gives false when the line has gone for good.
bool Simulator::readCommands() {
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

void Simulator::handle(const std::vector<CatCommand>& commands) {
    for (const auto& command : commands) {
        if (options_.log)
            logCommand(command.text, !command.reply);
        if (options_.silent || !command.reply || queue_.size() > kMaxQueued)
            continue;
        const std::string& reply = *command.reply;
        auto due = Clock::now() + std::chrono::milliseconds(options_.delayMs);
        if (options_.flood > 0 && reply.rfind("ZZSM", 0) == 0)
            queue_.push(due, floodBytes(reply, options_.flood));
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

} // namespace sim
