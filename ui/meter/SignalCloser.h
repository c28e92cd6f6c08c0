// SignalCloser turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed
// terminal) into a Qt signal, so that the meter ends as its close button ends
// it and saves its settings and place. The handler only writes the signal's
// number into a socket pair, which stays open for the program's life; a
// QSocketNotifier reads it in the event loop, where any work is safe.
//
// A signal that was ignored at start (nohup, a background job of a script)
// stays ignored. Each handler is used once: a second signal of the same kind
// ends the program at once, should the first close hang.
//
// Nobody waits at the screen to click a box then, and a logout does not wait
// for one: from the first signal on, an error box (a save that fails at this
// close) is only its line on stderr.
#pragma once

#include <QObject>

class QSocketNotifier;

class SignalCloser : public QObject {
    Q_OBJECT

public:
    // One at a time: the handlers tell the closer made last.
    explicit SignalCloser(QObject* parent = nullptr);
    ~SignalCloser() override;

    // False when the socket pair could not be made; no handler is set then.
    bool Installed() const { return FNotifier != nullptr; }

signals:
    void CloseRequested(int signalNumber);

private:
    void ReadSignals();

    QSocketNotifier* FNotifier = nullptr;
};
