// The history window of the real meter window: opened from the face menu,
// keys and buttons that mark the readings the core takes, the statistics of
// the span shown and of A and B, the chart drawn where the levels are, and
// the picture it saves.
#include "ui/history/HistoryWindow.h"
#include "history/ChartScale.h"
#include "tests/support/MeterStage.h"
#include "ui/history/History.h"
#include "ui/history/HistoryChart.h"
#include "ui/meter/FaceMenu.h"

#include <QAction>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "ui/meter/ErrorBox.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int64_t kNow = 1'760'011'200'000; // 2025-10-09 12:00:00 UTC
constexpr int64_t kMinute = 60'000;

QString Text(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QString::fromLatin1(name));
}

Reading At(int64_t unixMs, double level, char tag = 0) {
    Reading r;
    r.unixMs = unixMs;
    r.steadyMs = unixMs; // a wall clock that nobody sets
    r.level = level;
    r.smoothed = level;
    r.tag = tag;
    return r;
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void MenuEntryOpensTheWindow();
    void KeysAndButtonsMarkTheReadings();
    void KeysMarkWhereverTheFocusIs();
    void SpanStatistics();
    void ChartDrawsTheLevelsWhereTheScaleSays();
    void SavePictureWritesAPng();
    void SavePictureThatCannotBeWritten();
    void ClockSetBackHidesNoReadings();
};

void HistoryWindowTest::MenuEntryOpensTheWindow() {
    MeterStage stage;
    QVERIFY(stage.Start());
    QVERIFY(stage.meter->History);
    QCOMPARE(stage.meter->History->Window(), nullptr);
    QAction* entry = nullptr;
    for (QAction* action : stage.meter->FaceMenu->Menu()->actions())
        if (action->text() == QStringLiteral("&History"))
            entry = action;
    QVERIFY(entry);
    entry->trigger();
    THistoryWindow* window = stage.meter->History->Window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Vorrim-Rozi history"));
    // Once made, the same window comes back.
    window->hide();
    entry->trigger();
    QCOMPARE(stage.meter->History->Window(), window);
    QVERIFY(window->isVisible());
}

// Readings through the core as a link hands them over: calibrated, smoothed
// on the needle, marked by the window's keys and buttons. A and B count the
// levels after calibration, not the smoothed ones.
void HistoryWindowTest::KeysAndButtonsMarkTheReadings() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& meter = *stage.meter;
    meter.FCalibration.SetDb(2.5);
    meter.FAvgOn = true; // the smoothed level lags; the statistics do not
    THistoryWindow* window = meter.History->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const auto take = [&](double level, int count) {
        for (int i = 0; i < count; ++i)
            meter.TakeReading(level);
    };
    take(-50, 2); // unmarked

    QTest::keyClick(window, Qt::Key_A);
    QCOMPARE(meter.Readings().Mark(), 'A');
    take(-87.5, 3);
    QTest::keyClick(window, Qt::Key_B);
    QCOMPARE(meter.Readings().Mark(), 'B');
    take(-75.5, 2);
    take(-71.5, 2);
    QTest::keyClick(window, Qt::Key_C);
    QCOMPARE(meter.Readings().Mark(), '\0');
    take(-20, 4);
    // The buttons do as the keys.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("markA")), Qt::LeftButton);
    QCOMPARE(meter.Readings().Mark(), 'A');
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("markA"))->isChecked());
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("markB"))->isChecked());
    take(-87.5, 1);
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(meter.Readings().Mark(), '\0');
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("markA"))->isChecked());

    window->Refresh();
    QCOMPARE(Text(window, "statsA"),
             QStringLiteral("A: 4 readings, mean -85.0 dBm, spread 0.0 dB"));
    QCOMPARE(Text(window, "statsB"),
             QStringLiteral("B: 4 readings, mean -71.0 dBm, spread 2.3 dB"));
    QCOMPARE(Text(window, "difference"), QStringLiteral("B - A: +14.0 dB"));
    QCOMPARE(Text(window, "markState"), QStringLiteral("readings unmarked"));

    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("markB")), Qt::LeftButton);
    QCOMPARE(Text(window, "markState"), QStringLiteral("readings marked B"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("markClear")), Qt::LeftButton);
    QCOMPARE(meter.Readings().Mark(), '\0');

    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("resetComparison")),
                      Qt::LeftButton);
    QCOMPARE(Text(window, "statsA"), QStringLiteral("A: no readings"));
    QCOMPARE(Text(window, "difference"), QStringLiteral("B - A: needs readings marked A and B"));
}

// The span box and the buttons take letters as keys of their own (a combo
// box searches its items); the marks' keys still reach the window.
void HistoryWindowTest::KeysMarkWhereverTheFocusIs() {
    MeterStage stage;
    QVERIFY(stage.Start());
    THistoryWindow* window = stage.meter->History->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    for (const char* name : {"span", "markB", "resetComparison"}) {
        auto* focus = window->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY(focus);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_A);
        QCOMPARE(stage.meter->Readings().Mark(), 'A');
        QTest::keyClick(focus, Qt::Key_B);
        QCOMPARE(stage.meter->Readings().Mark(), 'B');
        QTest::keyClick(focus, Qt::Key_C);
        QCOMPARE(stage.meter->Readings().Mark(), '\0');
    }
    QCOMPARE(window->SpanMinutes(), 5);
}

void HistoryWindowTest::SpanStatistics() {
    MeterStage stage;
    QVERIFY(stage.Start());
    THistory& history = *stage.meter->History;
    history.LevelRead(At(kNow - 50 * kMinute, -110));
    history.LevelRead(At(kNow - 10 * kMinute, -100));
    history.LevelRead(At(kNow - 3 * kMinute, -80));
    history.LevelRead(At(kNow - kMinute / 2, -60));
    history.LevelRead(At(kNow - kMinute / 4, -61));
    THistoryWindow* window = history.Show();
    window->SetClock([] { return kNow; }, [] { return kNow; });
    auto* span = window->findChild<QComboBox*>(QStringLiteral("span"));
    QVERIFY(span);
    const std::pair<int, QString> rows[] = {
        {1, QStringLiteral("Last 1 minute: min -61.0  mean -60.5  max -60.0 dBm")},
        {5, QStringLiteral("Last 5 minutes: min -80.0  mean -67.0  max -60.0 dBm")},
        {15, QStringLiteral("Last 15 minutes: min -100.0  mean -75.3  max -60.0 dBm")},
        {60, QStringLiteral("Last 60 minutes: min -110.0  mean -82.2  max -60.0 dBm")},
    };
    QCOMPARE(span->count(), 4);
    for (int i = 0; i < span->count(); ++i) {
        span->setCurrentIndex(i);
        QCOMPARE(window->SpanMinutes(), rows[i].first);
        QCOMPARE(Text(window, "summary"), rows[i].second);
    }
    QCOMPARE(Text(window, "title"),
             QStringLiteral("Receiver 1, the last 60 minutes to 2025-10-09 12:00:00 UTC"));
    window->SetClock([] { return kNow + 24 * 60 * kMinute; },
                     [] { return kNow + 24 * 60 * kMinute; });
    QCOMPARE(Text(window, "summary"), QStringLiteral("Last 60 minutes: no readings"));
}

// Readings at S9 in the second half of a 1-minute span: the lines of the
// reading and the smoothed level are drawn at S9's grid line there and
// nowhere in the first half.
void HistoryWindowTest::ChartDrawsTheLevelsWhereTheScaleSays() {
    MeterStage stage;
    QVERIFY(stage.Start());
    THistory& history = *stage.meter->History;
    for (int64_t t = kNow - kMinute / 2; t < kNow; t += 40)
        history.LevelRead(At(t, -73));
    THistoryWindow* window = history.Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->SetClock([] { return kNow; }, [] { return kNow; });
    window->SetSpanMinutes(1);
    auto* chart = window->findChild<THistoryChart*>(QStringLiteral("chart"));
    QVERIFY(chart);
    const QImage image = chart->grab().toImage();
    const QRect plot = chart->PlotArea();
    const double s9 =
        plot.bottom() - (-73 - kChartBottomDbm) / (kChartTopDbm - kChartBottomDbm) * plot.height();
    // The lines' colours are strong, the grid's pale or grey (and no time
    // grid line lies at a quarter or three quarters of a minute).
    const auto lineRows = [&](int x) {
        QList<int> rows;
        for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            const int strength =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (strength > 60)
                rows << y;
        }
        return rows;
    };
    const QList<int> late = lineRows(plot.left() + plot.width() * 3 / 4);
    QVERIFY2(!late.isEmpty(), "no line drawn where the readings are");
    for (int y : late)
        QVERIFY2(std::abs(y - s9) <= 2,
                 qPrintable(QStringLiteral("y %1, S9 at %2").arg(y).arg(s9)));
    QVERIFY(lineRows(plot.left() + plot.width() / 4).isEmpty());
}

void HistoryWindowTest::SavePictureWritesAPng() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSmeter& meter = *stage.meter;
    THistoryWindow* window = meter.History->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->SetMark('A');
    meter.TakeReading(-85);
    window->SetMark('B');
    meter.TakeReading(-73);
    const QString path = QDir(stage.Folder()).filePath(QStringLiteral("history.png"));
    QVERIFY(window->SavePictureTo(path));
    QVERIFY(stage.errors.isEmpty());

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage picture = reader.read();
    QVERIFY(!picture.isNull());
    // The chart and its statistics, at the screen's pixel ratio.
    const QWidget* report = window->findChild<QWidget*>(QStringLiteral("report"));
    QCOMPARE(picture.size(), report->size() * window->devicePixelRatio());
    // The statistics go with it as its text.
    const QString description = picture.text(QStringLiteral("Description"));
    QVERIFY2(description.contains(QStringLiteral("B - A: +12.0 dB")), qPrintable(description));
    QVERIFY(description.contains(QStringLiteral("A: 1 reading, mean -85.0 dBm")));
    QCOMPARE(picture.text(QStringLiteral("Software")), QStringLiteral("Vorrim-Rozi"));
}

void HistoryWindowTest::SavePictureThatCannotBeWritten() {
    MeterStage stage;
    QVERIFY(stage.Start());
    THistoryWindow* window = stage.meter->History->Show();
    const QString path = QDir(stage.Folder()).filePath(QStringLiteral("no such folder/h.png"));
    QVERIFY(!window->SavePictureTo(path));
    QCOMPARE(stage.errors.size(), 1);
    QVERIFY2(stage.errors[0].startsWith(QStringLiteral("The picture cannot be saved to ") + path),
             qPrintable(stage.errors[0]));
    QVERIFY(!QFile::exists(path));

    // The box itself opens over the history window, where the user asked.
    SetErrorBoxSink({});
    QWidget* above = nullptr;
    QTimer::singleShot(0, [&above] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            above = box->parentWidget();
            box->close();
        }
    });
    QVERIFY(!window->SavePictureTo(path));
    SetErrorBoxSink([&stage](const QString& text) { stage.errors << text; });
    QCOMPARE(above, window);
}

// The system time set back an hour 2 minutes ago (the readings' wall times
// then start again an hour earlier): the last 5 minutes still hold every
// reading, placed by the steady clock, and the title gives the wall time.
void HistoryWindowTest::ClockSetBackHidesNoReadings() {
    MeterStage stage;
    QVERIFY(stage.Start());
    THistory& history = *stage.meter->History;
    constexpr int64_t kSteady = 9'000'000;
    constexpr int64_t kBack = 60 * kMinute;
    int readings = 0;
    for (int64_t t = -4 * kMinute; t < 0; t += 1000, ++readings) {
        const int64_t wall = kNow + t + (t >= -2 * kMinute ? -kBack : 0);
        Reading r = At(wall, t >= -2 * kMinute ? -60 : -80);
        r.steadyMs = kSteady + t;
        history.LevelRead(r);
    }
    THistoryWindow* window = history.Show();
    window->SetClock([] { return kSteady; }, [] { return kNow - kBack; });
    window->SetSpanMinutes(5);
    QCOMPARE(Text(window, "summary"),
             QStringLiteral("Last 5 minutes: min -80.0  mean -70.0  max -60.0 dBm"));
    QCOMPARE(Text(window, "title"),
             QStringLiteral("Receiver 1, the last 5 minutes to 2025-10-09 11:00:00 UTC"));
    QCOMPARE(readings, 240);
}

METER_TEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
