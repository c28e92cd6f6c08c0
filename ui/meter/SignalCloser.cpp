#include "ui/meter/SignalCloser.h"

#include "ui/meter/ErrorBox.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The socket pair the handlers write to. It stays open for the program's
// life: a handler may run on another thread (a host name lookup's) while
// the closer goes, and must never write to a descriptor that was closed, or
// closed and given to something else since.
struct SignalPair {
    int read = -1;
    int write = -1;
};

const SignalPair& Pair() {
    static const SignalPair pair = [] {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
            return SignalPair{};
        return SignalPair{fds[0], fds[1]};
    }();
    return pair;
}

// Made before any handler is set, read only after.
int gWriteEnd = -1;

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: with the pair full, a close is pending anyway.
    [[maybe_unused]] const ssize_t written = write(gWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalCloser::SignalCloser(QObject* parent) : QObject(parent) {
    const SignalPair& pair = Pair();
    if (pair.read < 0)
        return;
    gWriteEnd = pair.write;
    // Signals that came for an earlier closer are not this one's.
    unsigned char stale = 0;
    while (read(pair.read, &stale, 1) == 1) {
    }
    FNotifier = new QSocketNotifier(pair.read, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &SignalCloser::ReadSignals);

    for (const int signalNumber : kSignals) {
        struct sigaction now {};
        if (sigaction(signalNumber, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Restarted system calls: the rest of the program need not expect
        // EINTR; reset to the default after the first delivery.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(signalNumber, &action, nullptr);
    }
}

SignalCloser::~SignalCloser() {
    if (!Installed())
        return;
    for (const int signalNumber : kSignals) {
        struct sigaction now {};
        if (sigaction(signalNumber, nullptr, &now) == 0 && now.sa_handler == OnSignal)
            signal(signalNumber, SIG_DFL);
    }
    // The pair stays open (see Pair): a handler still running writes there.
    delete FNotifier;
}

void SignalCloser::ReadSignals() {
    unsigned char byte = 0;
    while (read(Pair().read, &byte, 1) == 1) {
        SetErrorBoxSink([](const QString&) {});
        emit CloseRequested(byte);
    }
}
