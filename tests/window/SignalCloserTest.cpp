// A close asked for by a signal (a logout) shows no box that waits for a
// click: the box's text goes to stderr only, and the close goes on.
#include "ui/meter/SignalCloser.h"
#include "ui/meter/ErrorBox.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>

class SignalCloserTest : public QObject {
    Q_OBJECT

private slots:
    void boxAtASignalsCloseDoesNotWait();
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

QTEST_MAIN(SignalCloserTest)
#include "SignalCloserTest.moc"
