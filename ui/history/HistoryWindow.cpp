/*
 * Runs the history window: a report panel holding the chart and the statistic labels, with span,
 * save and antenna-mark controls around it. Refresh is the one place everything shown is
 * recomputed. It reads both clocks, hands the chart its span and clock offset, and rewrites the
 * title, summary, A/B statistics and mark buttons from the history, the comparison and the core's
 * readings. While the window is visible a timer calls Refresh; RetimeRefresh retunes its interval
 * whenever the span or the chart's width changes. Marking, resetting and saving each end in a
 * Refresh, so what is shown follows at once.
 */
#include "ui/history/HistoryWindow.h"

#include "base/SteadyClock.h"
#include "core/SmeterCore.h"
#include "history/AntennaComparison.h"
#include "history/HistoryText.h"
#include "history/LevelHistory.h"
#include "ui/history/HistoryChart.h"
#include "ui/meter/ErrorBox.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

// Wall-clock milliseconds since 1970 from the system clock; the default wall clock, which SetClock
// can replace.
int64_t SystemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One minute takes the singular, any other count the plural, e.g. 5 gives "5 minutes"; used in the
// span box, the title and the summary.
QString SpanName(int minutes) {
    return minutes == 1 ? THistoryWindow::tr("1 minute")
                        : THistoryWindow::tr("%1 minutes").arg(minutes);
}

// Formats in UTC whatever the machine's time zone, so the title and the file name agree with the
// chart's UTC time axis.
QString UtcText(int64_t unixMs, const QString& format) {
    return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::UTC).toString(format);
}

// Selectable by mouse so the statistics can be copied out; the parent given is the report panel,
// so they appear in the saved picture.
QLabel* StatsLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// SteadyMs and SystemMs are the default clocks; SetClock swaps them.
THistoryWindow::THistoryWindow(TSmeterCore& meter, const LevelHistory& levels,
                               AntennaComparison& comparison)
    : QWidget(nullptr, Qt::Window), FMeter(meter), FLevels(levels), FComparison(comparison),
      FSteadyClock(SteadyMs), FWallClock(SystemMs) {
    setWindowTitle(tr("Vorrim-Rozi history"));
    BuildControls();
    // The timer has to exist before SetSpanMinutes, because changing the span box's index reaches
    // RetimeRefresh, which sets the timer's interval.
    FRefreshTimer = new QTimer(this);
    connect(FRefreshTimer, &QTimer::timeout, this, &THistoryWindow::Refresh);
    // Five minutes is the opening span; the timer itself only starts in showEvent.
    SetSpanMinutes(5);
    resize(720, 480);
}

THistoryWindow::~THistoryWindow() = default;

void THistoryWindow::BuildControls() {
    FSpanBox = new QComboBox(this);
    FSpanBox->setObjectName(QStringLiteral("span"));
    // Each item carries its minutes as data, which SetSpanMinutes looks up and SpanMinutes reads
    // back.
    for (int minutes : kSpanMinutes)
        FSpanBox->addItem(SpanName(minutes), minutes);
    auto* spanLabel = new QLabel(tr("&Span:"), this);
    spanLabel->setBuddy(FSpanBox);
    FSaveButton = new QPushButton(tr("Save &picture..."), this);
    FSaveButton->setObjectName(QStringLiteral("savePicture"));

    auto* top = new QHBoxLayout;
    top->addWidget(spanLabel);
    top->addWidget(FSpanBox);
    top->addStretch(1);
    top->addWidget(FSaveButton);

    // The chart and every statistic: what the picture shows.
    FReport = new QWidget(this);
    FReport->setObjectName(QStringLiteral("report"));
    // White, as the chart: the picture saved looks like a page.
    QPalette paper = FReport->palette();
    paper.setColor(QPalette::Window, Qt::white);
    FReport->setPalette(paper);
    FReport->setAutoFillBackground(true);
    FTitle = StatsLabel(QStringLiteral("title"), FReport);
    // The chart reads the history itself; Refresh only tells it which span to draw.
    FChart = new THistoryChart(FLevels, FReport);
    FChart->setObjectName(QStringLiteral("chart"));
    FSummary = StatsLabel(QStringLiteral("summary"), FReport);
    FStatsA = StatsLabel(QStringLiteral("statsA"), FReport);
    FStatsB = StatsLabel(QStringLiteral("statsB"), FReport);
    FDifference = StatsLabel(QStringLiteral("difference"), FReport);
    QFont bold = FDifference->font();
    bold.setBold(true);
    FDifference->setFont(bold);

    auto* report = new QVBoxLayout(FReport);
    report->setContentsMargins(8, 6, 8, 8);
    report->addWidget(FTitle);
    report->addWidget(FChart, 1);
    report->addWidget(FSummary);
    auto* comparison = new QGridLayout;
    comparison->addWidget(FStatsA, 0, 0);
    comparison->addWidget(FStatsB, 1, 0);
    // The difference spans both rows at the right, beside the A and B lines.
    comparison->addWidget(FDifference, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    comparison->setColumnStretch(0, 1);
    report->addLayout(comparison);

    FMarkA = new QPushButton(tr("A"), this);
    FMarkA->setObjectName(QStringLiteral("markA"));
    FMarkB = new QPushButton(tr("B"), this);
    FMarkB->setObjectName(QStringLiteral("markB"));
    FMarkClear = new QPushButton(tr("Clear"), this);
    FMarkClear->setObjectName(QStringLiteral("markClear"));
    FMarkState = new QLabel(this);
    FMarkState->setObjectName(QStringLiteral("markState"));
    FReset = new QPushButton(tr("&Reset A/B"), this);
    FReset->setObjectName(QStringLiteral("resetComparison"));
    // Checkable so the buttons can show the current mark; Refresh sets their state from the core's
    // mark, not from the click.
    FMarkA->setCheckable(true);
    FMarkB->setCheckable(true);
    FMarkA->setToolTip(tr("Mark the readings from now on as antenna A (key A)"));
    FMarkB->setToolTip(tr("Mark the readings from now on as antenna B (key B)"));
    FMarkClear->setToolTip(tr("Leave the readings from now on unmarked (key C or Esc)"));
    FReset->setToolTip(tr("Start the comparison of A and B afresh"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(tr("Antenna:"), this));
    bottom->addWidget(FMarkA);
    bottom->addWidget(FMarkB);
    bottom->addWidget(FMarkClear);
    bottom->addWidget(FMarkState, 1);
    bottom->addWidget(FReset);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FReport, 1);
    layout->addLayout(bottom);

    // Connected after the items were added, so the index change caused by the first addItem, which
    // happens before the timer exists, reaches no handler.
    connect(FSpanBox, &QComboBox::currentIndexChanged, this, [this] {
        RetimeRefresh();
        Refresh();
    });
    connect(FSaveButton, &QPushButton::clicked, this, &THistoryWindow::SavePicture);
    connect(FMarkA, &QPushButton::clicked, this, [this] { SetMark('A'); });
    connect(FMarkB, &QPushButton::clicked, this, [this] { SetMark('B'); });
    connect(FMarkClear, &QPushButton::clicked, this, [this] { SetMark(0); });
    connect(FReset, &QPushButton::clicked, this, &THistoryWindow::ResetComparison);

    // Plain keys, wherever the focus is in the window.
    const std::pair<int, char> keys[] = {
        {Qt::Key_A, 'A'}, {Qt::Key_B, 'B'}, {Qt::Key_C, 0}, {Qt::Key_Escape, 0}};
    // Each shortcut gets its own copy of the tag; C and Escape both clear the mark.
    for (const auto& [key, tag] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, tag = tag] { SetMark(tag); });
    }
    // The platform's save key opens the same dialog as the button.
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &THistoryWindow::SavePicture);
}

// Refreshes at once, so the chart and title follow the new clocks without waiting for a tick.
void THistoryWindow::SetClock(std::function<int64_t()> steady, std::function<int64_t()> wall) {
    FSteadyClock = std::move(steady);
    FWallClock = std::move(wall);
    Refresh();
}

// The mark is kept in the core's readings, not in this window, so it holds on after the window
// closes; Refresh then checks the matching button.
void THistoryWindow::SetMark(char tag) {
    FMeter.Readings().SetMark(tag);
    Refresh();
}

void THistoryWindow::ResetComparison() {
    FComparison.Reset();
    Refresh();
}

void THistoryWindow::SetSpanMinutes(int minutes) {
    // A minutes value not among kSpanMinutes leaves the box as it was, but the timer and the view
    // are still brought up to date.
    const int index = FSpanBox->findData(minutes);
    if (index >= 0)
        FSpanBox->setCurrentIndex(index);
    RetimeRefresh();
    Refresh();
}

int THistoryWindow::SpanMinutes() const {
    return FSpanBox->currentData().toInt();
}

void THistoryWindow::RetimeRefresh() {
    // About one refresh per pixel the chart moves, at most 20 a second and
    // at least one (the statistics change with every reading).
    const int64_t spanMs = int64_t{SpanMinutes()} * 60'000;
    // Before the first layout the width can be 0; the floor of 1 keeps the division defined. E.g.
    // 5 minutes over 600 pixels: 300000 / 600 = 500 ms; 60 minutes gives 6000, clamped to 1000; 1
    // minute over 2000 pixels gives 30, raised to 50.
    const int pixels = std::max(1, FChart->PlotArea().width());
    FRefreshTimer->setInterval(static_cast<int>(std::clamp<int64_t>(spanMs / pixels, 50, 1000)));
}

void THistoryWindow::Refresh() {
    // Placed by the steady clock, so that the last span of readings shows
    // whatever the wall clock did; labelled by the wall clock.
    const int64_t now = FSteadyClock();
    const int64_t wallNow = FWallClock();
    const int minutes = SpanMinutes();
    const int64_t spanMs = int64_t{minutes} * 60'000;
    // The offset wallNow - now lets the chart label steady times in UTC: a reading at steady time
    // t is shown at wall time t + offset.
    FChart->ShowSpan(now, spanMs, wallNow - now);
    // Any receiver number other than 2 is titled as receiver 1.
    FTitle->setText(
        tr("Receiver %1, the last %2 to %3 UTC")
            .arg(FMeter.FRxNumber == 2 ? 2 : 1)
            .arg(SpanName(minutes), UtcText(wallNow, QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    // The summary covers exactly the span the chart draws, now - spanMs up to now on the steady
    // clock.
    FSummary->setText(tr("Last %1: %2")
                          .arg(SpanName(minutes), QString::fromStdString(SummaryText(
                                                      FLevels.Summary(now - spanMs, now)))));
    FStatsA->setText(QString::fromStdString(MarkStatsText('A', FComparison.Of('A'))));
    FStatsB->setText(QString::fromStdString(MarkStatsText('B', FComparison.Of('B'))));
    FDifference->setText(QString::fromStdString(DifferenceText(FComparison.Difference())));

    // Any mark other than 'A' or 'B', 0 included, unchecks both buttons and reads as unmarked.
    const char mark = FMeter.Readings().Mark();
    FMarkA->setChecked(mark == 'A');
    FMarkB->setChecked(mark == 'B');
    FMarkState->setText(mark == 'A' || mark == 'B'
                            ? tr("readings marked %1").arg(QChar::fromLatin1(mark))
                            : tr("readings unmarked"));
}

// Same order as on screen; SavePictureTo stores it as the picture's description.
QString THistoryWindow::StatisticsText() const {
    return QStringList{FTitle->text(), FSummary->text(), FStatsA->text(), FStatsB->text(),
                       FDifference->text()}
        .join(u'\n');
}

void THistoryWindow::SavePicture() {
    // The dialog opens in the user's pictures folder when that folder exists, else with the bare
    // file name; a cancelled dialog gives an empty path and nothing is saved.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString name = QStringLiteral("history-%1.png")
                             .arg(UtcText(FWallClock(), QStringLiteral("yyyy-MM-dd-HHmm")));
    const QString start = QDir(folder).exists() ? QDir(folder).filePath(name) : name;
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save picture"), start, tr("PNG pictures (*.png)"));
    if (!path.isEmpty())
        SavePictureTo(path);
}

bool THistoryWindow::SavePictureTo(const QString& path) {
    // Refreshed first, so the picture and its text show this moment rather than the last tick.
    Refresh();
    // Rendered at the screen's pixel ratio: crisp on a 2x screen too.
    QImage picture = FReport->grab().toImage();
    // Text entries on the image, which the PNG writer stores in the file beside the pixels.
    picture.setText(QStringLiteral("Title"), FTitle->text());
    picture.setText(QStringLiteral("Description"), StatisticsText());
    picture.setText(QStringLiteral("Software"), QStringLiteral("Vorrim-Rozi"));
    QImageWriter writer(path, "png");
    if (writer.write(picture))
        return true;
    // Over this window, where the user asked for the picture.
    ShowErrorMessage(this, QStringLiteral("The picture cannot be saved to ") + path + "\n\r" +
                               writer.errorString());
    return false;
}

// Refreshed before the timer starts, so the window never shows stale contents while it waits for
// the first tick.
void THistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RetimeRefresh();
    Refresh();
    FRefreshTimer->start();
}

void THistoryWindow::hideEvent(QHideEvent* event) {
    // Stopped while hidden, so no refresh work is done for a window nobody sees.
    FRefreshTimer->stop();
    QWidget::hideEvent(event);
}

// The chart's width may have changed, so the interval per pixel is worked out again.
void THistoryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RetimeRefresh();
}
