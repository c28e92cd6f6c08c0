// The strip chart of the history window: the readings of a span of time
// against the dial's S-unit scale and a UTC time axis, the smoothed level
// over them, and the stretches marked A or B.
#pragma once

#include <QWidget>

#include <cstdint>

class LevelHistory;

class THistoryChart : public QWidget {
    Q_OBJECT

public:
    THistoryChart(const LevelHistory& history, QWidget* parent);

    // The span shown: spanMs up to endMs, of the steady clock the history
    // places readings by; repainted. wallOffsetMs (UTC ms less steady ms
    // now) labels the time axis where no reading tells it.
    void ShowSpan(int64_t endMs, int64_t spanMs, int64_t wallOffsetMs);
    // The drawing area, without the scales' labels.
    QRect PlotArea() const;

    QSize sizeHint() const override { return {640, 300}; }
    QSize minimumSizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where a level lies on the drawing area (clamped to the dial's range).
    double LevelY(double level) const;
    double TimeX(int64_t atMs) const;

    void PaintGrid(QPainter& painter) const;
    void PaintMarks(QPainter& painter) const;
    void PaintLevels(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;

    const LevelHistory& FHistory;
    int64_t FEndMs = 0;
    int64_t FSpanMs = 60'000;
    int64_t FWallOffsetMs = 0;
};
