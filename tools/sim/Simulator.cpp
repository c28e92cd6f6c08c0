#include "Simulator.h"

#include "CatServer.h"
#include "GqrxServer.h"

#include <algorithm>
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
// More clients than a test or a demo ever opens; the rest are turned away at once.
constexpr size_t kMaxClients = 32;
// Reads taken from one link per wake-up, so that a client that never stops
// sending cannot starve the others.
constexpr int kReadsPerWake = 64;

std::string timestamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<long>(tv.tv_usec / 1000));
    return text;
}

void logCommand(const std::string& text, bool ignored) {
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
    std::fprintf(stderr, "%s %s%s\n", timestamp().c_str(), shown.c_str(),
                 ignored ? " (ignored)" : "");
}

// Lines about clients begin with the program's name, so that only command
// lines begin with a time stamp (the tests count those).
void logClient(const std::string& peer, const std::string& what) {
    std::fprintf(stderr, "vorrim-rozi-sim: %s client %s %s\n", timestamp().c_str(), peer.c_str(),
                 what.c_str());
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

// The sooner of two poll timeouts, -1 standing for none.
int sooner(int a, int b) {
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

int msUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now)
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

} // namespace

struct Simulator::Link {
    Link(int fd, bool owned, std::string name, std::unique_ptr<CommandServer> server)
        : fd(fd), owned(owned), name(std::move(name)), server(std::move(server)),
          lastHeard(Clock::now()) {}
    ~Link() {
        if (owned)
            ::close(fd);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    const int fd;
    const bool owned; // a client socket; the serial port belongs to its SimPort
    const std::string name;
    std::unique_ptr<CommandServer> server;
    ReplyQueue queue;
    Clock::time_point lastHeard;
};

Simulator::Simulator(const SimOptions& options, std::uint32_t seed)
    : options_(options), start_(Clock::now()), rx1_(options.level1, seed, options.step),
      rx2_(options.level2, seed + 1), noiseRng_(seed + 2) {}

Simulator::~Simulator() = default;

std::string Simulator::describe() const {
    if (options_.gqrxPort)
        return "gqrx, level: " + rx1_.describe("dBFS") + "; SIGUSR1 stops or starts the receiver";
    return "receiver 1: " + rx1_.describe("dBm") + ", receiver 2: " + rx2_.describe("dBm");
}

void Simulator::toggleStep() {
    long now = 0;
    if (rx1_.ToggleStep(now))
        std::fprintf(stderr, "vorrim-rozi-sim: %s receiver 1 at %ld\n", timestamp().c_str(), now);
}

double Simulator::levelNow(Receiver& receiver) {
    return receiver.levelAt(std::chrono::duration<double>(Clock::now() - start_).count());
}

std::unique_ptr<CommandServer> Simulator::makeServer() {
    if (options_.gqrxPort)
        return std::make_unique<GqrxServer>(
            [this] {
                // The band goes on while the receiver is stopped, as a live one does.
                const double level = levelNow(rx1_);
                if (!receiverStopped_)
                    return level;
                return options_.keepLevel ? stoppedLevel_ : GqrxServer::kStoppedDbfs;
            },
            [this] { return !receiverStopped_; });
    return std::make_unique<CatServer>(
        [this](int receiver) { return levelNow(receiver == 1 ? rx1_ : rx2_); });
}

bool Simulator::serve(SimPort& port, int signalFd) {
    links_.clear();
    links_.push_back(std::make_unique<Link>(port.fd(), false, port.path(), makeServer()));
    return run(signalFd, nullptr);
}

bool Simulator::serve(TcpListener& listener, int signalFd) {
    links_.clear();
    return run(signalFd, &listener);
}

bool Simulator::takeSignals(int signalFd) {
    char bytes[16];
    ssize_t n;
    while ((n = ::read(signalFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == kToggleStep) {
                toggleStep();
                continue;
            }
            if (bytes[i] != kToggleStopped)
                return true;
            receiverStopped_ = !receiverStopped_;
            stoppedLevel_ = levelNow(rx1_);
            std::fprintf(stderr, "vorrim-rozi-sim: %s receiver %s\n", timestamp().c_str(),
                         receiverStopped_ ? "stopped" : "started");
        }
    }
    return false;
}

bool Simulator::run(int signalFd, TcpListener* listener) {
    const auto dropAfter = std::chrono::seconds(options_.dropAfterSeconds);
    std::vector<pollfd> fds;
    for (;;) {
        const auto now = Clock::now();
        fds.clear();
        fds.push_back({signalFd, POLLIN, 0});
        if (listener != nullptr)
            fds.push_back({listener->fd(), POLLIN, 0});
        const size_t first = fds.size();
        int timeout = -1;
        for (const auto& link : links_) {
            pollfd p{link->fd, POLLIN, 0};
            // A link whose descriptor is full waits for room, not for its next due time.
            if (link->queue.waitingForRoom())
                p.events |= POLLOUT;
            else
                timeout = sooner(timeout, link->queue.msUntilDue(now));
            if (listener != nullptr && options_.dropAfterSeconds > 0)
                timeout = sooner(timeout, msUntil(link->lastHeard + dropAfter, now));
            fds.push_back(p);
        }

        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            std::perror("vorrim-rozi-sim: poll");
            return false;
        }
        if (fds[0].revents != 0 && takeSignals(signalFd))
            return true;

        // Links polled above come first in links_; new clients go after them.
        const size_t polled = fds.size() - first;
        if (listener != nullptr && (fds[1].revents & POLLIN) != 0)
            acceptClients(*listener);

        for (size_t i = 0; i < links_.size(); ++i) {
            if (!links_[i])
                continue;
            Link& link = *links_[i];
            const bool readable =
                i < polled && (fds[first + i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            const bool gone = readable && !readCommands(link);
            const bool unwritable = !gone && !link.queue.writeDue(link.fd, Clock::now());
            if (gone || unwritable) {
                if (listener == nullptr) {
                    std::fprintf(stderr,
                                 gone ? "vorrim-rozi-sim: %s hung up\n"
                                      : "vorrim-rozi-sim: cannot write to %s\n",
                                 link.name.c_str());
                    return false;
                }
                logClient(link.name,
                          gone ? "closed the connection" : "cannot be written to, closed");
                links_[i].reset();
                continue;
            }
            if (listener != nullptr && options_.dropAfterSeconds > 0 &&
                Clock::now() - link.lastHeard >= dropAfter) {
                logClient(link.name, "dropped after " + std::to_string(options_.dropAfterSeconds) +
                                         " s of silence");
                links_[i].reset();
            }
        }
        links_.erase(std::remove(links_.begin(), links_.end(), nullptr), links_.end());
    }
}

void Simulator::acceptClients(TcpListener& listener) {
    std::string peer;
    for (int client; (client = listener.accept(peer)) >= 0;) {
        if (links_.size() >= kMaxClients) {
            ::close(client);
            logClient(peer, "turned away: " + std::to_string(kMaxClients) + " clients already");
            continue;
        }
        // Dropped in place: the serving loop still walks links_ by the
        // positions it polled.
        if (options_.oneClient)
            for (auto& before : links_)
                if (before) {
                    logClient(before->name, "dropped: another client connected");
                    before.reset();
                }
        auto link = std::make_unique<Link>(client, true, peer, makeServer());
        // Before anything the client sends can be read, so it always comes first.
        link->queue.push(Clock::now(), options_.greeting);
        logClient(peer, "connected");
        links_.push_back(std::move(link));
    }
}

// Gives false when the link has gone for good.
bool Simulator::readCommands(Link& link) {
    for (int reads = 0; reads < kReadsPerWake;) {
        char buf[256];
        const ssize_t n = ::read(link.fd, buf, sizeof buf);
        if (n > 0) {
            ++reads;
            link.lastHeard = Clock::now();
            handle(link, link.server->feed(std::string(buf, static_cast<size_t>(n))));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // End of file or an error such as EIO or ECONNRESET: the device or the
        // client has gone. (A pty master never sees this, as the simulator
        // holds a slave open.)
        return false;
    }
    return true;
}

void Simulator::handle(Link& link, const std::vector<Command>& commands) {
    for (const auto& command : commands) {
        if (options_.log)
            logCommand(command.text, !command.reply);
        if (options_.silent || !command.reply || link.queue.size() > kMaxQueued)
            continue;
        const std::string& reply = *command.reply;
        auto due = Clock::now() + std::chrono::milliseconds(options_.delayMs);
        if (options_.flood > 0 && reply.rfind("ZZSM", 0) == 0)
            link.queue.push(due, floodBytes(reply, options_.flood));
        if (options_.split) {
            const size_t half = reply.size() / 2;
            link.queue.push(due, reply.substr(0, half));
            due += kSplitPause;
            link.queue.push(due, reply.substr(half));
        } else {
            link.queue.push(due, reply);
        }
        if (options_.noise)
            link.queue.push(due, noiseBytes(noiseRng_));
    }
}

} // namespace sim
