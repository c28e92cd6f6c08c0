#include "logger/LoggerSignals.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gReopen = 0;
timer_t gGiveUpTimer{};
volatile std::sig_atomic_t gHaveGiveUpTimer = 0;

// Read by the handlers, which may run on another thread than the writes.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> gOutputCalls{0}; // begun so far
std::atomic<bool> gInOutputCall{false};
std::atomic<int> gCallsAtLook{0}; // begun when the timer was armed

void ArmGiveUp() {
    if (!gHaveGiveUpTimer)
        return;
    gCallsAtLook = gOutputCalls.load();
    itimerspec when{};
    when.it_value.tv_sec = kGiveUpMs / 1000;
    when.it_value.tv_nsec = (kGiveUpMs % 1000) * 1000000L;
    timer_settime(gGiveUpTimer, 0, &when, nullptr);
}

void OnEnd(int) {
    const int savedErrno = errno;
    if (!gStop) {
        gStop = 1;
        ArmGiveUp();
    }
    errno = savedErrno;
}

void OnReopen(int) {
    gReopen = 1;
}

// Runs when the end has waited kGiveUpMs. Only async-signal-safe calls: the
// line is written without blocking (stderr may go into the same stalled
// pipe), and the process ends here.
void OnGiveUp(int) {
    // Going on (elsewhere, or in a write begun since the last look): look
    // again later.
    if (!gInOutputCall || gOutputCalls != gCallsAtLook) {
        const int savedErrno = errno;
        ArmGiveUp();
        errno = savedErrno;
        return;
    }
    static const char line[] = "vorrim-rozi-log: the output took nothing for half a second after "
                               "the signal; the rows not yet written are lost\n";
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    if (flags >= 0)
        fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    if (flags >= 0)
        fcntl(STDERR_FILENO, F_SETFL, flags);
    _exit(1);
}

// restart: system calls cut short by the signal go on (a reopen request
// should not disturb a write); an ending signal cuts them short.
void Handle(int signalNumber, void (*handler)(int), bool restart) {
    struct sigaction old {};
    if (sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

void InstallLoggerSignals(bool hangupReopens) {
    struct sigaction giveUp {};
    giveUp.sa_handler = OnGiveUp;
    sigemptyset(&giveUp.sa_mask);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    if (sigaction(SIGALRM, &giveUp, nullptr) == 0 &&
        timer_create(CLOCK_MONOTONIC, &event, &gGiveUpTimer) == 0)
        gHaveGiveUpTimer = 1;

    Handle(SIGTERM, OnEnd, false);
    Handle(SIGINT, OnEnd, false);
    if (hangupReopens)
        Handle(SIGHUP, OnReopen, true);
    else
        Handle(SIGHUP, OnEnd, false);
}

const volatile std::sig_atomic_t& StopRequested() {
    return gStop;
}

bool TakeReopenRequest() {
    if (!gReopen)
        return false;
    gReopen = 0;
    return true;
}

void CancelGiveUp() {
    if (!gHaveGiveUpTimer)
        return;
    gHaveGiveUpTimer = 0;
    timer_delete(gGiveUpTimer);
}

OutputCall::OutputCall() {
    ++gOutputCalls;
    gInOutputCall = true;
}

OutputCall::~OutputCall() {
    gInOutputCall = false;
}
