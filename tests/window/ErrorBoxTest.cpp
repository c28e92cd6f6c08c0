// Every error box also goes to stderr as one line: its lines parted by " / ",
// nothing on it that a terminal would act on.
#include "ui/meter/ErrorBox.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void logLine_data();
    void logLine();
    void boxTextReachesStderr();
};

void ErrorBoxTest::logLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // Every line on stderr starts with "vorrim-rozi: ", whatever the box text.
    QTest::newRow("one line") << "Impossible to open serial port: COM11"
                              << "vorrim-rozi: Impossible to open serial port: COM11";
    // "\n\r" and "\r\n" both end a line, a trailing break adds no empty part, and spaces inside a
    // line, as in the folder path, stay.
    QTest::newRow("LF CR between lines, CR LF at the end")
        << "File ConfigVorrim-Rozi.txt not found.\n\rPut the file in the folder /home/a b\n\r"
           "It is a FIFO.\r\n"
        << "vorrim-rozi: File ConfigVorrim-Rozi.txt not found. / Put the file in the folder "
           "/home/a b / It is a FIFO.";
    // Blank lines drop out and each part is trimmed, so four breaks leave one separator.
    QTest::newRow("blank lines and spaces around breaks") << "  First \n\r\n\r  second\n"
                                                          << "vorrim-rozi: First / second";
    // ESC, BEL and U+0085 each become '?', while the printable characters after the space pass
    // through unchanged.
    QTest::newRow("control characters of a port name")
        << QString::fromUtf8("Port: COM\x1b[2J\x07\xc2\x85 \xc3\xa9\xf0\x9f\x93\xbb")
        << QString::fromUtf8("vorrim-rozi: Port: COM?[2J?? \xc3\xa9\xf0\x9f\x93\xbb");
}

void ErrorBoxTest::logLine() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(ErrorLogLine(text), line);
}

// Also while a sink stands in for the box.
void ErrorBoxTest::boxTextReachesStderr() {
    QTemporaryFile log;
    QVERIFY(log.open());
    // Flushing before dup2 keeps earlier buffered output out of the temporary file.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    dup2(log.handle(), STDERR_FILENO);
    QStringList shown;
    // The sink receives the box text instead of a shown box, so nothing modal waits for a click.
    SetErrorBoxSink([&shown](const QString& text) { shown << text; });
    ShowErrorMessage(nullptr, QStringLiteral("First line.\n\rSecond line."));
    ShowErrorMessage(nullptr, QStringLiteral("Another box."));
    SetErrorBoxSink({});
    // Flushed again while stderr still points at the file, so both lines land there before the
    // original descriptor comes back.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    // The sink gets the text untouched, breaks included; only stderr gets the one-line form.
    QCOMPARE(shown, QStringList({"First line.\n\rSecond line.", "Another box."}));
    log.seek(0);
    QCOMPARE(
        QString::fromUtf8(log.readAll()),
        QStringLiteral("vorrim-rozi: First line. / Second line.\nvorrim-rozi: Another box.\n"));
}

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
