/*
 * Draws a time span of a level history as a chart, ending at FEndMs and FSpanMs long. ShowSpan
 * sets the span and schedules a repaint. paintEvent draws its layers in a fixed order (paper, A/B
 * marks, grid and labels, level lines, legend, frame), so each later layer covers the ones before
 * it. LevelY and TimeX turn levels and times into positions inside PlotArea, whose margins leave
 * room for the labels.
 */
#include "ui/history/HistoryChart.h"

#include "history/ChartScale.h"
#include "history/LevelHistory.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Room for the level labels on the left, the time labels below.
constexpr int kLeft = 36;
constexpr int kRight = 10;
constexpr int kTop = 22;
constexpr int kBottom = 22;

const QColor kPaper(255, 255, 255);
const QColor kFrame(120, 120, 120);
const QColor kGrid(222, 222, 222);
const QColor kGridOverS9(240, 200, 198);
const QColor kInk(16, 14, 12);
const QColor kRed(206, 24, 20); // the dial's colour above S9
const QColor kReading(110, 165, 235);
const QColor kSmoothed(215, 90, 0);
const QColor kMarkA(60, 140, 255, 44);
const QColor kMarkB(40, 190, 60, 48);

QFont LabelFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

} // namespace

THistoryChart::THistoryChart(const LevelHistory& history, QWidget* parent)
    : QWidget(parent), FHistory(history) {
    // paintEvent fills the whole widget with kPaper first, so Qt does not need to clear the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void THistoryChart::ShowSpan(int64_t endMs, int64_t spanMs, int64_t wallOffsetMs) {
    FEndMs = endMs;
    FWallOffsetMs = wallOffsetMs;
    // The span is at least 1 ms, so TimeX never divides by zero.
    FSpanMs = std::max<int64_t>(spanMs, 1);
    update();
}

QRect THistoryChart::PlotArea() const {
    // A 400×200 widget gives a plot 354 wide and 156 high, starting at (36, 22).
    return rect().adjusted(kLeft, kTop, -kRight, -kBottom);
}

double THistoryChart::LevelY(double level) const {
    const QRectF plot = PlotArea();
    // Levels outside the chart's range are pinned to its edges: the bottom level maps to
    // plot.bottom(), the top level to plot.top(), and the mid-level to half the height.
    const double clamped = std::clamp(level, kChartBottomDbm, kChartTopDbm);
    return plot.bottom() -
           (clamped - kChartBottomDbm) / (kChartTopDbm - kChartBottomDbm) * plot.height();
}

double THistoryChart::TimeX(int64_t atMs) const {
    const QRectF plot = PlotArea();
    // The span's start maps to the plot's left edge and FEndMs to its right edge; with a span of
    // 60000, a time 30000 before the end lands at mid-width. Times outside the span fall outside
    // the plot.
    return plot.left() + static_cast<double>(atMs - (FEndMs - FSpanMs)) /
                             static_cast<double>(FSpanMs) * plot.width();
}

void THistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kPaper);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(LabelFont());
    PaintMarks(painter);
    PaintGrid(painter);
    PaintLevels(painter);
    PaintLegend(painter);
    // The frame last, over the ends of the lines.
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(PlotArea()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void THistoryChart::PaintGrid(QPainter& painter) const {
    const QRectF plot = PlotArea();
    // A label that would touch the one below it is left out (a small
    // window): every line stays.
    const double labelHeight = painter.fontMetrics().height();
    // The first label is compared against a point one label height below the plot, so a label at
    // the bottom edge is still drawn.
    double lastLabelY = plot.bottom() + labelHeight;
    for (const LevelGridLine& line : LevelGrid()) {
        const double y = LevelY(line.level);
        painter.setPen(QPen(line.overS9 ? kGridOverS9 : kGrid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // lastLabelY moves only when a label is drawn; with a label height of 13, labels at 100,
        // 92 and 85 draw the first, skip 92 (8 < 13), and draw 85 (15 from 100).
        if (line.label.empty() || lastLabelY - y < labelHeight)
            continue;
        lastLabelY = y;
        painter.setPen(line.overS9 ? kRed : kInk);
        painter.drawText(QRectF(0, y - 8, kLeft - 5, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(line.label));
    }
    const QString utc = QStringLiteral("UTC");
    painter.setPen(kInk);
    painter.drawText(QRectF(0, plot.bottom() + 3, kLeft - 2, kBottom - 4),
                     Qt::AlignLeft | Qt::AlignTop, utc);
    // Labels keep clear of "UTC" and of each other; where the system time
    // was set, a red dashed line and the time from then on.
    std::vector<ClockStretch> clock = FHistory.Stretches(FEndMs - FSpanMs, FEndMs);
    // When the span has no recorded stretch, one stretch from the span's start with the given wall
    // offset still lets TimeTicks label the times.
    if (clock.empty())
        clock.push_back({FEndMs - FSpanMs, FWallOffsetMs});
    double freeFrom = painter.fontMetrics().horizontalAdvance(utc) + 4;
    for (const TimeTick& tick : TimeTicks(FEndMs - FSpanMs, FEndMs, clock)) {
        const double x = TimeX(tick.atMs);
        painter.setPen(tick.clockStep ? QPen(kRed, 1, Qt::DashLine) : QPen(kGrid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // The last label keeps inside the chart's right edge.
        const QString label = QString::fromStdString(tick.label);
        const double half = painter.fontMetrics().horizontalAdvance(label) / 2.0 + 2;
        // With a width of 400 and a half-width of 20, the label's centre is at most 380, so a tick
        // at 390 has its label shifted left.
        const double centre = std::min(x, width() - half);
        // An overlapping label is skipped but its line stays; each drawn label leaves a 2-pixel
        // gap before the next.
        if (centre - half < freeFrom)
            continue;
        painter.setPen(tick.clockStep ? kRed : kInk);
        painter.drawText(QRectF(centre - half, plot.bottom() + 3, 2 * half, kBottom - 4),
                         Qt::AlignHCenter | Qt::AlignTop, label);
        freeFrom = centre + half + 2;
    }
}

void THistoryChart::PaintMarks(QPainter& painter) const {
    const QRectF plot = PlotArea();
    const std::vector<MarkChange> marks = FHistory.Marks(FEndMs - FSpanMs, FEndMs);
    // A mark holds until the next change, the last one up to the latest
    // reading.
    for (size_t i = 0; i < marks.size(); ++i) {
        // Other tags are not shaded, but they still end the stretch before them, because the end
        // is taken from the next change whatever its tag.
        if (marks[i].tag != 'A' && marks[i].tag != 'B')
            continue;
        const int64_t end = i + 1 < marks.size() ? marks[i + 1].atMs : FEndMs;
        const double left = std::max(plot.left(), TimeX(marks[i].atMs));
        const double right = std::min(plot.right(), TimeX(end));
        // Nothing is drawn when the stretch lies wholly outside the plot or has no length.
        if (right <= left)
            continue;
        painter.fillRect(QRectF(left, plot.top(), right - left, plot.height()),
                         marks[i].tag == 'A' ? kMarkA : kMarkB);
        // The letter where the stretch has room for it.
        const QString letter(QChar::fromLatin1(marks[i].tag));
        if (right - left < painter.fontMetrics().horizontalAdvance(letter) + 6)
            continue;
        painter.setPen(kInk);
        painter.drawText(QRectF(left + 3, plot.top() + 2, right - left - 3, 14),
                         Qt::AlignLeft | Qt::AlignTop, letter);
    }
}

void THistoryChart::PaintLevels(QPainter& painter) const {
    const QRectF plot = PlotArea();
    // One column per device pixel: as fine as the screen shows.
    const qreal ratio = devicePixelRatioF();
    // A plot 354 wide at ratio 2 gives 708 columns; a zero width still gives one.
    const int count = std::max(1, static_cast<int>(plot.width() * ratio));
    const std::vector<HistoryColumn> columns = FHistory.Columns(FEndMs - FSpanMs, FEndMs, count);
    const double columnMs = static_cast<double>(FSpanMs) / count;
    // Column centres: c = 0 lies half a column width in from the left edge.
    const auto columnX = [&](size_t c) { return plot.left() + (c + 0.5) * plot.width() / count; };

    // Runs of columns with readings; a stretch without any longer than a gap
    // ends a run.
    QPainterPath envelope;
    QPainterPath reading;
    QPainterPath smoothed;
    // columns.size() stands for "no column with readings yet", so the first point starts a
    // subpath.
    size_t last = columns.size();
    for (size_t c = 0; c < columns.size(); ++c) {
        const HistoryColumn& column = columns[c];
        if (column.count == 0)
            continue;
        const QPointF levelPoint(columnX(c), LevelY(column.level));
        const QPointF smoothedPoint(columnX(c), LevelY(column.smoothed));
        // The empty columns between two filled ones, times the column length, must not exceed
        // kGapMs; at 100 ms per column, 3 empty columns count as 300 ms.
        const bool joined = last < columns.size() &&
                            static_cast<double>(c - last - 1) * columnMs <= LevelHistory::kGapMs;
        if (joined) {
            reading.lineTo(levelPoint);
            smoothed.lineTo(smoothedPoint);
        } else {
            reading.moveTo(levelPoint);
            smoothed.moveTo(smoothedPoint);
        }
        // The spread of the readings within the column.
        if (column.max > column.min) {
            envelope.moveTo(columnX(c), LevelY(column.min));
            envelope.lineTo(columnX(c), LevelY(column.max));
        }
        last = c;
    }
    painter.save();
    painter.setClipRect(plot);
    QColor spread = kReading;
    spread.setAlpha(120);
    // A width of 1/ratio makes the spread lines one device pixel wide.
    painter.setPen(QPen(spread, 1 / ratio));
    painter.drawPath(envelope);
    painter.setBrush(Qt::NoBrush);
    // The thin smoothed line over the wide, light reading: both show where
    // they agree.
    painter.setPen(QPen(kReading, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(reading);
    painter.setPen(QPen(kSmoothed, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(smoothed);
    painter.restore();
}

void THistoryChart::PaintLegend(QPainter& painter) const {
    const QRectF plot = PlotArea();
    const QString names[] = {tr("reading"), tr("smoothed")};
    const QColor colours[] = {kReading, kSmoothed};
    const double widths[] = {2.5, 1.25};
    double right = plot.right();
    // Entries are laid out leftwards from the plot's right edge, "smoothed" first, each as a
    // 16-pixel line sample, then text 20 pixels from the sample's start, with 12 pixels before the
    // next entry.
    for (int i = 1; i >= 0; --i) {
        const double textWidth = painter.fontMetrics().horizontalAdvance(names[i]);
        const double left = right - textWidth - 22;
        const double y = kTop / 2.0;
        painter.setPen(QPen(colours[i], widths[i], Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(left, y), QPointF(left + 16, y));
        painter.setPen(kInk);
        painter.drawText(QRectF(left + 20, 0, textWidth + 2, kTop),
                         Qt::AlignLeft | Qt::AlignVCenter, names[i]);
        right = left - 12;
    }
}
