// The logger's signals. SIGTERM and SIGINT end the logging loop, and so does
// SIGHUP where the rows go to standard output (a closed terminal); where they
// go to a file, SIGHUP asks for that file to be opened again under its name
// (the postrotate step of log rotation). A signal ignored at the start
// (nohup, a background job) stays ignored.
//
// The end does not wait for an output that takes nothing (a paused pager, a
// stalled pipe): when a write to the output has not returned within
// kGiveUpMs of the first ending signal (or of the last look, for a write
// begun later), the logger ends anyway, with status 1 and a line on stderr
// saying that the rows not yet written are lost. An end that is merely slow
// (a busy machine) is waited for.
#pragma once

#include <csignal>

inline constexpr int kGiveUpMs = 500;

// hangupReopens: SIGHUP asks for a reopen instead of the end.
void InstallLoggerSignals(bool hangupReopens);

// Set by an ending signal.
const volatile std::sig_atomic_t& StopRequested();

// True once for the reopens asked for since the last call.
bool TakeReopenRequest();

// The logging and its output have ended: no give-up from now on.
void CancelGiveUp();

// Held around every call that may write to the output.
class OutputCall {
public:
    OutputCall();
    ~OutputCall();
    OutputCall(const OutputCall&) = delete;
    OutputCall& operator=(const OutputCall&) = delete;
};
