// A close asked for by a signal (a logout) shows no box that waits for a
// click: the box's text goes to stderr only, and the close goes on. A
// handler that runs on another thread while the closer goes writes nowhere
// it should not.
#include "ui/meter/SignalCloser.h"
#include "ui/meter/ErrorBox.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// A handler caught between looking up its descriptor and writing to it:
// write() of a thread that asks for it waits until released.
thread_local bool tHoldNextWrite = false;
std::atomic<bool> gWriteHeld{false};
std::atomic<bool> gWriteReleased{false};

} // namespace

// Every write of this test program comes here (it stands before the C
// library's); all but the held one go straight on.
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    if (tHoldNextWrite) {
        tHoldNextWrite = false;
        gWriteHeld = true;
        while (!gWriteReleased)
            std::this_thread::yield();
    }
    return syscall(SYS_write, fd, bytes, count);
}

class SignalCloserTest : public QObject {
    Q_OBJECT

private slots:
    void boxAtASignalsCloseDoesNotWait();
    void aLateHandlerWritesToNoReusedDescriptor();
    void cleanup() { SetErrorBoxSink({}); }
};

void SignalCloserTest::boxAtASignalsCloseDoesNotWait() {
    SignalCloser closer;
    QVERIFY(closer.Installed());
    bool boxReturned = false;
    connect(&closer, &SignalCloser::CloseRequested, this, [&boxReturned] {
        ShowErrorMessage(nullptr, QStringLiteral("File ConfigVorrim-Rozi.txt not saved.\n\r"
                                                 "It is read-only."));
        boxReturned = true;
    });
    // A box that waits for a click is noted and clicked away, so that the
    // test ends either way.
    bool waitedForClick = false;
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, this, [&waitedForClick] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            waitedForClick = true;
            box->close();
        }
    });
    clicker.start(20);

    std::raise(SIGTERM);
    QTRY_VERIFY(boxReturned);
    QVERIFY(!waitedForClick);
}

// A signal handled on another thread (a host name lookup's) as the closer
// goes: the handler has its descriptor and is about to write when the
// closer is destroyed and new descriptors are made. Its byte must not land
// in any of them.
void SignalCloserTest::aLateHandlerWritesToNoReusedDescriptor() {
    struct sigaction action {};
    void (*handler)(int) = nullptr;
    auto closer = std::make_unique<SignalCloser>();
    QVERIFY(closer->Installed());
    QCOMPARE(sigaction(SIGHUP, nullptr, &action), 0);
    handler = action.sa_handler;
    QVERIFY(handler != SIG_DFL && handler != SIG_IGN);

    gWriteHeld = false;
    gWriteReleased = false;
    std::thread lookup([handler] {
        tHoldNextWrite = true;
        handler(SIGHUP);
    });
    QTRY_VERIFY(gWriteHeld);
    closer.reset();
    int pipes[8][2];
    for (auto& fds : pipes)
        QCOMPARE(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    gWriteReleased = true;
    lookup.join();

    int stray = 0;
    for (auto& fds : pipes) {
        char byte = 0;
        while (read(fds[0], &byte, 1) == 1)
            ++stray;
        close(fds[0]);
        close(fds[1]);
    }
    QCOMPARE(stray, 0);
}

QTEST_MAIN(SignalCloserTest)
#include "SignalCloserTest.moc"
