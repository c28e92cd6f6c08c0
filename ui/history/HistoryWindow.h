// The history window: the strip chart of the last 1, 5, 15 or 60 minutes
// with the minimum, mean and maximum of that span, the antenna marks (keys
// A, B, and C or Esc to clear) with the comparison of A and B, and "Save
// picture...". It shows what the history holds at each refresh; the mark it
// sets is the core's, which every reading from then on carries.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class AntennaComparison;
class LevelHistory;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class THistoryChart;
class TSmeterCore;

class THistoryWindow : public QWidget {
    Q_OBJECT

public:
    // The spans offered, in minutes.
    static constexpr int kSpanMinutes[] = {1, 5, 15, 60};

    THistoryWindow(TSmeterCore& meter, const LevelHistory& levels, AntennaComparison& comparison);
    ~THistoryWindow() override;

    // The clocks of now, unless a test sets them: steady the one readings
    // are placed by (SteadyMs), wall milliseconds since 1970 (the system
    // clock), which labels them.
    void SetClock(std::function<int64_t()> steady, std::function<int64_t()> wall);

    // The antenna mark for the readings from now on: 'A', 'B' or 0.
    void SetMark(char tag);
    // Empties the A and B statistics.
    void ResetComparison();
    // The span shown, one of kSpanMinutes.
    void SetSpanMinutes(int minutes);
    int SpanMinutes() const;
    // Asks for a file name and saves the picture there.
    void SavePicture();
    // The chart with its statistics as a PNG file, the statistics also as
    // its text; false after the error box when it cannot be written.
    bool SavePictureTo(const QString& path);
    // Brings chart and statistics up to date now.
    void Refresh();

    // The statistics as the window shows them, one line each.
    QString StatisticsText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void RetimeRefresh();

    TSmeterCore& FMeter;
    const LevelHistory& FLevels;
    AntennaComparison& FComparison;
    std::function<int64_t()> FSteadyClock;
    std::function<int64_t()> FWallClock;

    QComboBox* FSpanBox = nullptr;
    QPushButton* FSaveButton = nullptr;
    QWidget* FReport = nullptr; // what the picture holds
    QLabel* FTitle = nullptr;
    THistoryChart* FChart = nullptr;
    QLabel* FSummary = nullptr;
    QLabel* FStatsA = nullptr;
    QLabel* FStatsB = nullptr;
    QLabel* FDifference = nullptr;
    QPushButton* FMarkA = nullptr;
    QPushButton* FMarkB = nullptr;
    QPushButton* FMarkClear = nullptr;
    QLabel* FMarkState = nullptr;
    QPushButton* FReset = nullptr;
    QTimer* FRefreshTimer = nullptr;
};
