// Recording the readings to a CSV file (history/LevelRecorder.h), started
// from the face's menu or the command line and stopped from the menu; a mark
// on the face while it runs.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

class LevelRecorder;
class QAction;
class QTimer;
class TFormSmeter;
class TRecordingMark;

class TRecording : public QObject {
    Q_OBJECT

public:
    explicit TRecording(TFormSmeter& meter);
    // Writes the rows held and closes the file. The meter's core may be gone
    // by then (the window's children go after it): it is not touched.
    ~TRecording() override;

    // Records every reading from now on into the file at path (its bytes, as
    // the command line gives them), appended to; the error box says why when
    // it cannot be opened. Stops a recording that runs first.
    bool Start(const std::string& path);
    // Writes the rows held and ends the recording.
    void Stop();
    bool Recording() const { return FRecorder != nullptr; }

    // "&Record levels..." while idle, "Stop &recording" while recording.
    QAction* MenuEntry() const { return FEntry; }

private:
    void EntryChosen();
    // A write of the recording of that number failed: it has stopped, and
    // the box says why, once.
    void Failed(int recording, const QString& text);
    void ShowState();

    TFormSmeter& FMeter;
    QAction* FEntry = nullptr;
    TRecordingMark* FMark = nullptr; // on the face while recording
    // Writes the rows held once they are due: a quiet console brings no
    // reading that would write them.
    QTimer* FTick = nullptr;
    std::unique_ptr<LevelRecorder> FRecorder;
    int FRecordingNumber = 0; // counts the recordings started
};

// Adds the recording's entry to the meter's face menu; the window owns the
// result.
TRecording* AddRecording(TFormSmeter& meter);
