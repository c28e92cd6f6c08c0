#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;

// Generous, so that a loaded machine never fails a test by being slow.
constexpr std::chrono::milliseconds kPatience = 10s;

// The simulator as a child process with its standard output and error on
// pipes. The destructor kills and reaps it whatever happened in the test.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The first line of standard output, without its newline; empty if none came.
    std::string firstLine(std::chrono::milliseconds timeout = kPatience);
    // Everything written to standard output so far.
    std::string outputText();
    // Everything written to standard error so far.
    std::string errorText();
    // Waits until standard error contains text.
    bool waitForError(const std::string& text, std::chrono::milliseconds timeout = kPatience);

    // Waits for the process to end; gives its exit code, or nothing if it is
    // still running or was killed by a signal.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = kPatience);
    bool signal(int sig);

private:
    void collect(int fd, std::string& into, std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    bool reaped_ = false;
    int status_ = 0;
};

// Runs the simulator to its end (for --help and bad options).
struct SimRun {
    std::optional<int> exitCode;
    std::string out, err;
};
SimRun runSim(const std::vector<std::string>& args);

// The meter's end of a link to the simulator, by its descriptor: what both
// kinds of link (a pty path, a TCP address) read and write alike.
class LinkEnd {
public:
    LinkEnd() = default;
    virtual ~LinkEnd();
    LinkEnd(const LinkEnd&) = delete;
    LinkEnd& operator=(const LinkEnd&) = delete;

    bool ok() const { return fd_ >= 0; }
    bool write(const std::string& bytes);
    // Reads until done(all bytes read so far) holds, the other end closes the
    // link, or the timeout passes.
    std::string readUntil(const std::function<bool(const std::string&)>& done,
                          std::chrono::milliseconds timeout = kPatience);
    // Reads until count replies (texts ending in ";") have come.
    std::string readReplies(size_t count, std::chrono::milliseconds timeout = kPatience);
    // Reads whatever comes until nothing more arrives for quiet.
    std::string drain(std::chrono::milliseconds quiet = 300ms);
    // Reads until the other end closes the link; false if it is still open
    // after timeout.
    bool waitClosed(std::chrono::milliseconds timeout = kPatience);

protected:
    int fd_ = -1;
    bool socket_ = false;

private:
    // One read after poll; what read() gave.
    ssize_t readSome(std::string& into);
    bool closed_ = false;
};

// The path opened read-write, raw, non-blocking, the way the meter opens its port.
class MeterEnd : public LinkEnd {
public:
    explicit MeterEnd(const std::string& path);
};

// A TCP connection to an address "HOST:PORT" as the simulator prints it.
class TcpClient : public LinkEnd {
public:
    explicit TcpClient(const std::string& address);
};

// The port of an address "127.0.0.1:PORT"; 0 when it has no port.
int portOf(const std::string& address);

// Opens fd's tty raw, 8N1, no echo.
bool setRaw(int fd);

// The S-meter readings N in a stream of replies such as "ZZSM0134;ZZSM0136;".
std::vector<int> smeterValues(const std::string& stream, const std::string& prefix);

// Whether text has the given shape: "#" stands for any decimal digit, every
// other character for itself ("ZZMD##;").
bool hasShape(const std::string& text, const std::string& shape);

// The line of text that contains part, without its newline; empty if none.
std::string lineWith(const std::string& text, const std::string& part);
