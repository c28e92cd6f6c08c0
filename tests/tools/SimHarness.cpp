/*
 * Drives the simulator as a child process and talks to it through the meter's end of a link.
 * SimProcess spawns the binary with its standard output and error on non-blocking pipes. Its
 * readers append whatever has arrived to out_ and err_, which only grow, so firstLine, outputText,
 * errorText and waitForError all see the same accumulated text. LinkEnd holds one non-blocking
 * descriptor: a pty path opened by MeterEnd or a socket made by TcpClient. Its readers poll in
 * slices of at most 50 ms up to a deadline. The free functions parse and match the simulator's
 * answers for the tests' expectations.
 */
#include "SimHarness.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Gives the milliseconds until end, clamped at 0 so that a passed deadline never becomes a
// negative poll timeout, which would wait forever; readUntil stops when it sees 0.
int msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

} // namespace

// When either pipe cannot be made, the object keeps pid_ and both descriptors at -1, so started()
// is false and the destructor has nothing to close.
SimProcess::SimProcess(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    // argv[0] is the simulator's own path; the char pointers point into all, which has to outlive
    // the posix_spawn call.
    std::vector<std::string> all{SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptors 1 and 2 become the pipes' write ends; dup2 clears close-on-exec on
    // the copies, so only these survive the exec.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Nothing else of the test's: a pty master it still held would keep the
    // line up for the child after the test closed it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    // On a failed spawn pid_ stays -1, but the read ends below are still kept and later closed by
    // the destructor.
    if (posix_spawn(&pid, SIM_PATH, &actions, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);

    // The parent drops its write ends so that, once the child is gone, the read ends see end of
    // file instead of a writer the test itself still holds.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    // Non-blocking read ends let collect() read until the pipe is empty after a single poll.
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
    fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

// A child that waitExit already reaped is not signalled, since its pid may by then belong to
// another process.
SimProcess::~SimProcess() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0)
        close(outFd_);
    if (errFd_ >= 0)
        close(errFd_);
}

// Waits up to wait for data, then reads until read gives -1 (pipe empty) or 0 (end of file). With
// 0ms it takes only what is already there; a poll timeout or failure appends nothing.
void SimProcess::collect(int fd, std::string& into, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        into.append(buf, static_cast<size_t>(n));
}

std::string SimProcess::firstLine(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // Each slice is at most 50 ms and never longer than timeout itself. Anything after the first
    // newline stays in out_ for outputText.
    while (out_.find('\n') == std::string::npos && Clock::now() < end)
        collect(outFd_, out_, std::min<std::chrono::milliseconds>(50ms, timeout));
    const auto newline = out_.find('\n');
    // Empty when no newline came in time, even if part of a line did.
    return newline == std::string::npos ? std::string() : out_.substr(0, newline);
}

std::string SimProcess::errorText() {
    collect(errFd_, err_, 0ms);
    return err_;
}

// err_ is checked before any read, so text already picked up by an earlier errorText() call is
// found at once without polling.
bool SimProcess::waitForError(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (err_.find(text) == std::string::npos && Clock::now() < end)
        collect(errFd_, err_, 50ms);
    return err_.find(text) != std::string::npos;
}

std::string SimProcess::outputText() {
    collect(outFd_, out_, 0ms);
    return out_;
}

// Polls waitpid with WNOHANG every 5 ms instead of blocking, so it can give up at the deadline and
// drain the pipes meanwhile. A child that never started gives nothing at once.
std::optional<int> SimProcess::waitExit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!reaped_ && pid_ > 0) {
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        // A negative r means waitpid failed; 0 means the child still runs.
        if (r < 0 || Clock::now() >= end)
            return std::nullopt;
        // Keep the pipes drained, so the child never blocks on a full one.
        collect(errFd_, err_, 0ms);
        collect(outFd_, out_, 0ms);
        std::this_thread::sleep_for(5ms);
    }
    // A child ended by a signal has no exit code and is reported like one still running.
    if (!reaped_ || !WIFEXITED(status_))
        return std::nullopt;
    return WEXITSTATUS(status_);
}

// False once the child has been reaped or never started, so no signal goes to a pid that may have
// been reused.
bool SimProcess::signal(int sig) {
    return pid_ > 0 && !reaped_ && kill(pid_, sig) == 0;
}

// Output written just before the exit is still caught: waitExit drains both pipes while polling,
// and both are read once more afterwards. A simulator still running after kPatience leaves
// exitCode empty and is killed by the destructor.
SimRun runSim(const std::vector<std::string>& args) {
    SimProcess sim(args);
    SimRun run;
    run.exitCode = sim.waitExit();
    run.err = sim.errorText();
    run.out = sim.outputText();
    return run;
}

// VMIN and VTIME at 0 make read() return at once, with 0 when nothing is there, matching the
// non-blocking descriptor; the line speed is set to 19200 baud.
bool setRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetspeed(&t, B19200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

LinkEnd::~LinkEnd() {
    if (fd_ >= 0)
        close(fd_);
}

// O_NOCTTY keeps the pty from becoming the test's controlling terminal. A path that is no tty
// fails tcgetattr in setRaw, which leaves ok() false.
MeterEnd::MeterEnd(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && !setRaw(fd_)) {
        close(fd_);
        fd_ = -1;
    }
}

int portOf(const std::string& address) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos)
        return 0;
    const std::string digits = address.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return 0;
    const int port = std::stoi(digits);
    return port <= 65535 ? port : 0;
}

// The part before the last colon has to be a numeric IPv4 address. A host name is not resolved and
// leaves ok() false.
TcpClient::TcpClient(const std::string& address) {
    const auto colon = address.rfind(':');
    const int port = portOf(address);
    if (colon == std::string::npos || port == 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr) != 1)
        return;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // socket_ makes write() use send() and makes readSome() take end of file as a closed peer.
    socket_ = true;
    // A blocking connect: on the loopback it is answered at once.
    if (fd_ >= 0 && (connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
                     fcntl(fd_, F_SETFL, O_NONBLOCK) != 0)) {
        close(fd_);
        fd_ = -1;
    }
}

// Keeps writing what is left until every byte is out or kPatience passes. A short write, EAGAIN or
// EINTR waits up to 50 ms for room. Gives false on any other error, or when time runs out with
// bytes unsent.
bool LinkEnd::write(const std::string& bytes) {
    size_t done = 0;
    const auto end = Clock::now() + kPatience;
    while (done < bytes.size() && Clock::now() < end) {
        // send() on a socket, so that a closed peer fails the write instead of
        // raising SIGPIPE in the test.
        const ssize_t n = socket_
                              ? ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                              : ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 50);
        }
    }
    return done == bytes.size();
}

ssize_t LinkEnd::readSome(std::string& into) {
    char buf[256];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<size_t>(n));
    // End of file on a socket: the other end has closed it. (A raw pty gives
    // 0 too when it has nothing to read; its other end never goes here, as
    // the simulator holds a slave open.) A reset says the same.
    if ((n == 0 && socket_) || (n < 0 && errno == ECONNRESET))
        closed_ = true;
    return n;
}

std::string LinkEnd::readUntil(const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds timeout) {
    std::string got;
    const auto end = Clock::now() + timeout;
    // done is asked before each read, so a predicate that already holds for the empty string
    // returns at once. Bytes that came beyond what done needed stay in the result and are not kept
    // for the next call. For example, readReplies(1) gets "ZZSM0134;ZZSM0134;" when both replies
    // arrive in one read.
    while (!closed_ && !done(got)) {
        const int left = msLeft(end);
        if (left == 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        // Slices of at most 50 ms keep the deadline checked often.
        if (poll(&p, 1, std::min(left, 50)) > 0)
            readSome(got);
    }
    return got;
}

// Counts every ';' in all bytes read, so a count of 2 is met by "ZZSM0134;ZZMD06;".
std::string LinkEnd::readReplies(size_t count, std::chrono::milliseconds timeout) {
    return readUntil(
        [count](const std::string& s) {
            return static_cast<size_t>(std::count(s.begin(), s.end(), ';')) >= count;
        },
        timeout);
}

// Ends at the first poll that sees nothing for quiet, or when read gives 0 or an error. Each chunk
// that arrives starts the quiet wait over.
std::string LinkEnd::drain(std::chrono::milliseconds quiet) {
    std::string got;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (closed_ || poll(&p, 1, static_cast<int>(quiet.count())) <= 0 || readSome(got) <= 0)
            return got;
    }
}

// A predicate that never holds makes readUntil run until closed_ is set or the timeout passes; the
// bytes read meanwhile are thrown away.
bool LinkEnd::waitClosed(std::chrono::milliseconds timeout) {
    readUntil([](const std::string&) { return false; }, timeout);
    return closed_;
}

// After each hit of prefix, the next four characters have to be three digits and ';'. Prefix
// "ZZSM0" in "ZZSM0134;xZZSM01;" gives {134}, since the second hit is followed only by "1;"; a hit
// at the end of the stream is skipped the same way.
std::vector<int> smeterValues(const std::string& stream, const std::string& prefix) {
    std::vector<int> values;
    for (size_t at = stream.find(prefix); at != std::string::npos;
         at = stream.find(prefix, at + 1)) {
        const std::string digits = stream.substr(at + prefix.size(), 4);
        if (digits.size() == 4 && digits[3] == ';' &&
            std::all_of(digits.begin(), digits.begin() + 3,
                        [](unsigned char c) { return std::isdigit(c) != 0; }))
            values.push_back(std::stoi(digits.substr(0, 3)));
    }
    return values;
}

// Lengths have to match exactly, so "ZZMD1;" fails "ZZMD##;". A literal '#' in text is no digit
// and never matches a '#' in shape.
bool hasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '#' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

// Uses the first hit of part and cuts from just after the newline before it to the next newline.
// With no newline after, npos minus begin makes substr run to the end of text.
std::string lineWith(const std::string& text, const std::string& part) {
    const auto at = text.find(part);
    if (at == std::string::npos)
        return {};
    const auto start = text.rfind('\n', at);
    const auto begin = start == std::string::npos ? 0 : start + 1;
    return text.substr(begin, text.find('\n', at) - begin);
}
