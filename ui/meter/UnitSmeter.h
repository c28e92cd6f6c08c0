// TFormSmeter: the meter window. It holds the program's whole state (through
// TSmeterCore, whose steps it runs) and supplies what those steps need of a
// window: the pictures, the buttons, the timers, the needle's painting, the
// error boxes and the window's place. It makes and owns the Setup dialog.
//
// Both bases have members of similar names, and they are not the same:
// Close() runs the meter's close steps (stop, save, end of the program),
// while QWidget::close() only asks the window to close (closeEvent then runs
// Close()); FormShow() is the meter's show steps, run once by Run(), while
// show() maps the window; MoveWindow() and PlaceWindow() are the meter's
// moves, built on move(); RepaintMeter() repaints the needle's area, not the
// whole window as repaint() does. Calls from the meter's steps mean the
// meter's members; Qt's are called as QWidget members here.
#pragma once

#include "core/SmeterCore.h"
#include "ui/meter/NeedleShape.h"
#include "ui/meter/PeakMark.h"

#include <QWidget>

class QTimer;
class QDialog;
class TAntButton;
class TFaceImage;
class TFaceMenu;
class TFormSetup;
class THistory;
class TNeedlePaintBox;
class TRecording;
class ArrivalWatch;

class TFormSmeter : public QWidget, public TSmeterCore {
    Q_OBJECT

public:
    // Builds the window and runs its create steps; the receiver slot markers
    // live in slotFolder.
    explicit TFormSmeter(const std::string& slotFolder);
    ~TFormSmeter() override;

    // Runs the show steps; then shows the window unless the end of the program
    // has been requested, which is a failure at start: an end that no error
    // box told of gets its line on stderr. True when the event loop should
    // run.
    bool Run();

    void ShowErrorBox(const std::string& text) override;
    // The needle's tooltip, and one stderr line when it is new.
    void ShowLinkTrouble(const std::string& text) override;

    // Components, in their painting order (later ones over earlier ones).
    TFaceImage* ImageSfondoAmbra = nullptr;
    TFaceImage* ImageSfondoBianco = nullptr;
    TAntButton* AntButtonClose = nullptr;
    TAntButton* AntButtonBackGround = nullptr;
    TAntButton* AntButtonSetup = nullptr;
    TAntButton* AntButtonSynch = nullptr;
    TAntButton* AntButtonSynchOn = nullptr;
    TAntButton* AntButtonAVG = nullptr;
    TAntButton* AntButtonAVGOn = nullptr;
    TFaceImage* ImageRTX1_Off = nullptr;
    TFaceImage* ImageRTX1_On = nullptr;
    TFaceImage* ImageRTX2_On = nullptr;
    TFaceImage* ImageRTX2_Off = nullptr;
    TNeedlePaintBox* PaintBoxSmeter = nullptr;
    QTimer* Timer_CAT = nullptr;
    QTimer* TimerAutoStart = nullptr;
    // Pushed levels taken as they arrive, between the ticks.
    ArrivalWatch* Arrivals = nullptr;
    // Made right after the create steps, and destroyed before anything of
    // the meter goes: its port check works on the meter's port.
    TFormSetup* FormSetup = nullptr;
    // The right-click menu of the face (and of the whole window).
    TFaceMenu* FaceMenu = nullptr;
    // The history of the readings and its window; destroyed before the
    // meter's core, whose readings it listens to.
    THistory* History = nullptr;
    // The recording of the readings, started and stopped from the menu.
    TRecording* Recording = nullptr;

    // Runs a modal dialog of the meter's (Setup, Calibrate) above the
    // window, which leaves its place on top meanwhile; the dialog's result.
    int ExecDialog(QDialog& dialog);

    // Meter window handlers of its own buttons.
    void AntButtonSetupClick();
    void AntButtonBackGroundClick();
    void AntButtonCloseClick();

protected:
    // Hooks of the meter's steps.
    void RepaintMeter() override;
    int WindowTop() const override;
    int WindowLeft() const override;
    void MoveWindow(int left, int top) override { move(left, top); }
    void PlaceWindow(int left, int top) override;
    void ShowFace() override;
    void FillSetupPortList() override;
    void ShowPollingControls(bool polling) override;
    void ShowAvgControls(bool avgOn) override;
    void SetPollInterval(int milliseconds) override;
    void SetPollTimer(bool on) override;
    void FollowArrivals() override;
    void SetAutoStartTimer(bool on) override;
    void QuitEventLoop() override;

    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    TAntButton* MakeButton(int left, const char* up, const char* down,
                           const char* disabled = nullptr);
    void PaintBoxSmeterPaint(QPainter& painter, const QRegion& region);
    void SetStayOnTop(bool on);

    // Under Wayland the compositor places and moves the window, which never
    // learns where it is: it reports the place it was given, so that a close
    // keeps the saved place instead of writing one it cannot know.
    bool FPlaceUnknown = false;
    QPoint FGivenPlace;

    // The needle as it was last drawn: a repaint renews only where it was and
    // where it goes, and none is needed while it stays on the same pixels.
    NeedleShape FDrawnNeedle;
    // The peak mark as it was last drawn, likewise.
    PeakMarkShape FDrawnMark;
};
