#include "ui/meter/SignalCloser.h"

#include "ui/meter/ErrorBox.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The socket pair's write end, for the handler.
volatile sig_atomic_t writeEnd = -1;

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: with the pair full, a close is pending anyway.
    [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalCloser::SignalCloser(QObject* parent) : QObject(parent) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, FPair) != 0) {
        FPair[0] = FPair[1] = -1;
        return;
    }
    writeEnd = FPair[1];
    FNotifier = new QSocketNotifier(FPair[0], QSocketNotifier::Read, this);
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
    writeEnd = -1;
    delete FNotifier;
    close(FPair[0]);
    close(FPair[1]);
}

void SignalCloser::ReadSignals() {
    unsigned char byte = 0;
    while (read(FPair[0], &byte, 1) == 1) {
        SetErrorBoxSink([](const QString&) {});
        emit CloseRequested(byte);
    }
}
