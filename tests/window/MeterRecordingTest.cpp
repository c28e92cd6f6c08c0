// Recording the readings from the face's menu: its entry starts (through a
// file dialog offering a dated name) and stops a recording; a file that
// cannot be opened or written stops it with one error box while the meter
// goes on.
#include "tests/support/MeterStage.h"
#include "ui/meter/FaceMenu.h"
#include "ui/meter/RecordingMark.h"
#include "ui/meter/RecordingMenu.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHeader = "time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag\n";

// The rows of a recording without their two time columns.
QStringList RowsOf(const QString& path) {
    QStringList rows;
    const QList<QByteArray> lines = FileText(path).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            rows << QString::fromLatin1(lines[i]).section(',', 2);
    }
    return rows;
}

} // namespace

class MeterRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void entryStartsAndStops();
    void dialogOffersDatedName();
    void fileRefused();
    void writeFailureStopsOnce();
};

void MeterRecordingTest::entryStartsAndStops() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QAction* entry = m.Recording->MenuEntry();
    QVERIFY(m.FaceMenu->Menu()->actions().contains(entry));
    QCOMPARE(entry->text(), QStringLiteral("&Record levels..."));

    auto* mark = m.findChild<TRecordingMark*>(QStringLiteral("recordingMark"));
    QVERIFY(mark);
    QVERIFY(!mark->isVisible());

    const QString path = stage.Folder() + "/levels.csv";
    m.TakeReading(-60);
    QVERIFY(m.Recording->Start(path.toStdString()));
    QCOMPARE(entry->text(), QStringLiteral("Stop &recording"));
    // The red dot on the face while it records, the file in its tooltip.
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->toolTip(), QStringLiteral("Recording to ") + path);
    const QColor dot = m.grab().toImage().pixelColor(TRecordingMark::Area().center());
    QVERIFY2(dot.red() > 180 && dot.green() < 80 && dot.blue() < 80, qPrintable(dot.name()));
    m.TakeReading(-73);
    // A console that falls quiet: the held row reaches the file all the same.
    QTRY_COMPARE(RowsOf(path), QStringList({"1,-73.0,-73.0,S9,"}));
    m.TakeReading(-90.5);
    entry->trigger();
    QCOMPARE(entry->text(), QStringLiteral("&Record levels..."));
    QVERIFY(!m.Recording->Recording());
    QVERIFY(!mark->isVisible());
    m.TakeReading(-50);
    QVERIFY(FileText(path).startsWith(kHeader));
    QCOMPARE(RowsOf(path), QStringList({"1,-73.0,-73.0,S9,", "1,-90.5,-90.5,S6,"}));

    // Again into the same file: appended, no second header.
    QVERIFY(m.Recording->Start(path.toStdString()));
    m.TakeReading(-121);
    m.Recording->Stop();
    QCOMPARE(RowsOf(path),
             QStringList({"1,-73.0,-73.0,S9,", "1,-90.5,-90.5,S6,", "1,-121.0,-121.0,S1,"}));
    QCOMPARE(FileText(path).count(kHeader), 1);
    QVERIFY(stage.errors.isEmpty());
}

// The dialog opens in the settings file's folder with a name of the date;
// the name chosen there is recorded to, and an earlier recording of that
// name is appended to without a question about replacing it.
void MeterRecordingTest::dialogOffersDatedName() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    const QString chosen = stage.Folder() + "/chosen.csv";
    QVERIFY(m.Recording->Start(chosen.toStdString()));
    m.TakeReading(-90.5);
    m.Recording->Stop();

    QString offered;
    QString folder;
    bool named = false;
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            asked = true;
            box->done(QMessageBox::Yes);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || named)
            return;
        named = true;
        offered = dialog->selectedFiles().value(0);
        folder = dialog->directory().absolutePath();
        // Typed into the name field, as the user does.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            return;
        }
        name->setText(QStringLiteral("chosen.csv"));
        // As the Save button does.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start(20);
    m.Recording->MenuEntry()->trigger();
    answer.stop();
    QVERIFY(m.Recording->Recording());
    QVERIFY(!asked);
    QCOMPARE(folder, QDir(stage.Folder()).absolutePath());
    QVERIFY2(QRegularExpression(QStringLiteral("/levels-20\\d\\d-\\d\\d-\\d\\d-\\d{4}\\.csv$"))
                 .match(offered)
                 .hasMatch(),
             qPrintable(offered));
    m.TakeReading(-73);
    m.Recording->MenuEntry()->trigger();
    QCOMPARE(RowsOf(chosen), QStringList({"1,-90.5,-90.5,S6,", "1,-73.0,-73.0,S9,"}));
}

void MeterRecordingTest::fileRefused() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QVERIFY(!m.Recording->Start("/dev/full"));
    QCOMPARE(stage.errors,
             QStringList(
                 "Levels cannot be recorded to /dev/full\n\rThere is no space left on the disk."));
    QCOMPARE(m.Recording->MenuEntry()->text(), QStringLiteral("&Record levels..."));
}

// The reader of a FIFO goes away while the meter records into it: one box,
// the entry back to its start, and the needle still follows the readings.
void MeterRecordingTest::writeFailureStopsOnce() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    const QString fifo = stage.Folder() + "/levels.fifo";
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QVERIFY(m.Recording->Start(fifo.toStdString()));
    ::close(reader);

    // Readings for longer than any row is held, a few ticks' worth.
    for (int i = 0; i < 30; ++i) {
        m.TakeReading(-73);
        QTest::qWait(40);
    }
    QTRY_COMPARE(stage.errors.size(), 1);
    QCOMPARE(stage.errors[0],
             QStringLiteral("Recording stopped: ") + fifo + " cannot be written.\n\rBroken pipe.");
    QCOMPARE(m.Recording->MenuEntry()->text(), QStringLiteral("&Record levels..."));
    QVERIFY(!m.Recording->Recording());
    QVERIFY(!m.findChild<TRecordingMark*>(QStringLiteral("recordingMark"))->isVisible());
    const double before = m.FNeedleAngle;
    m.TakeReading(-20);
    QVERIFY(m.FNeedleAngle != before);
    QTest::qWait(700);
    QCOMPARE(stage.errors.size(), 1);
}

METER_TEST_MAIN(MeterRecordingTest)
#include "MeterRecordingTest.moc"
