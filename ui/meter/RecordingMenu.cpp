#include "ui/meter/RecordingMenu.h"

#include "history/LevelCsv.h"
#include "history/LevelRecorder.h"
#include "ui/meter/FaceMenu.h"
#include "ui/meter/RecordingMark.h"
#include "ui/meter/UnitSmeter.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

TRecording::TRecording(TFormSmeter& meter)
    : QObject(&meter), FMeter(meter), FMark(new TRecordingMark(meter)), FTick(new QTimer(this)) {
    // Twice in the hold time: a row waits well under a second, also when a
    // tick comes late.
    FTick->setInterval(static_cast<int>(LevelRecorder::kHoldMs / 2));
    connect(FTick, &QTimer::timeout, this, [this] {
        if (FRecorder)
            FRecorder->Tick();
    });
    FEntry = meter.FaceMenu->AddAction(QString(), [this] { EntryChosen(); });
    ShowState();
}

// The recorder's own end writes the rows held and tells no failure any more.
TRecording::~TRecording() = default;

bool TRecording::Start(const std::string& path) {
    Stop();
    auto recorder = std::make_unique<LevelRecorder>();
    if (!recorder->Open(path)) {
        FMeter.ShowErrorBox(recorder->Error());
        return false;
    }
    // A failure comes inside a reading or a tick: the box waits until that
    // has ended, and so does letting go of the recorder. A recording stopped
    // meanwhile, or one started after it, is not the one that failed.
    const int recording = ++FRecordingNumber;
    recorder->SetOnFailure([this, recording](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, recording, text] { Failed(recording, QString::fromStdString(text)); },
            Qt::QueuedConnection);
    });
    FRecorder = std::move(recorder);
    FMeter.Readings().Add(FRecorder.get());
    FTick->start();
    ShowState();
    return true;
}

void TRecording::Stop() {
    if (!FRecorder)
        return;
    FMeter.Readings().Remove(FRecorder.get());
    FTick->stop();
    const std::unique_ptr<LevelRecorder> recorder = std::move(FRecorder);
    ShowState();
    // A last write that fails is told as any failure is.
    recorder->Stop();
}

void TRecording::Failed(int recording, const QString& text) {
    if (FRecorder && recording == FRecordingNumber) {
        FMeter.Readings().Remove(FRecorder.get());
        FTick->stop();
        FRecorder.reset();
        ShowState();
    }
    FMeter.ShowErrorBox(text.toStdString());
}

// The dialog offers a new dated name in the folder of the settings file (the
// current one); an existing file chosen is appended to, so it asks nothing
// about replacing it.
void TRecording::EntryChosen() {
    if (FRecorder) {
        Stop();
        return;
    }
    const QString offered = QDir::current().filePath(
        QString::fromStdString(DatedRecordingName(QDateTime::currentMSecsSinceEpoch())));
    const QString path = QFileDialog::getSaveFileName(&FMeter, tr("Record levels"), offered,
                                                      tr("CSV files (*.csv);;All files (*)"),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        Start(QFile::encodeName(path).toStdString());
}

void TRecording::ShowState() {
    FEntry->setText(FRecorder ? tr("Stop &recording") : tr("&Record levels..."));
    FMark->Show(FRecorder ? QFile::decodeName(QByteArray::fromStdString(FRecorder->Path()))
                          : QString());
}

TRecording* AddRecording(TFormSmeter& meter) {
    return new TRecording(meter);
}
