#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/LevelListener.h"
#include "core/NeedleAngle.h"
#include "core/PeakHold.h"
#include "base/SteadyClock.h"
#include "link/PortaSeriale.h"

// A run of this many received characters without ";" is no reply but noise (a
// wrong baud rate, a line that never ends a reply); see HandleReplyChar.
inline constexpr size_t kReplyBufferLimit = 64;

// The meter's state that needs no window, and the logic that works on it: the
// window's life from creation to close, the polling cycle, the CAT exchange
// with the console program, the needle model, the window's own controls and
// the configuration file. The meter window derives from this class and fills
// in the hooks (repaint, error box, timers, controls, window position). Other
// parts of the program read and change the fields directly, as the window and
// the Setup dialog do.
class TSmeterCore {
public:
    TSmeterCore();
    virtual ~TSmeterCore();
    TSmeterCore(const TSmeterCore&) = delete;
    TSmeterCore& operator=(const TSmeterCore&) = delete;

    // --- Window life (Lifecycle.cpp) ---
    // Receiver slot (lock files in slotFolder), port object, about texts,
    // configuration file, defaults.
    void FormCreate(const std::string& slotFolder);
    // Runs once before the window first becomes visible.
    void FormShow();
    // Stops the port if polling runs, then saves the configuration.
    void FormClose();
    // Frees the configuration lines and the port object.
    void FormDestroy();
    // Closes the window: its close steps, then the end of the program.
    void Close();
    // Requests the end of the program; no timer tick does any work after it.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Why the program ends at start when no box says so (a settings file
    // too short, a third copy), as one sentence; empty otherwise.
    const std::string& QuietEndReason() const { return FQuietEndReason; }
    // Needle colour, face and receiver lamps after the current settings.
    void UpdateFace();

    // --- Polling (PollCycle.cpp) ---
    void AntButtonSynchClick();   // start
    void AntButtonSynchOnClick(); // stop
    // While polling, a tick also watches the console: after kQuietLimitMs of
    // ticks without a level the needle rests; a lost link is closed and the
    // same name opened again every kReopenEveryMs of ticks, quietly and
    // without waiting, until polling goes on by itself or is stopped. A
    // network link's first open is not waited for either: polling runs from
    // the click, and a link that cannot be made stops it with the error box.
    void Timer_CATTimer();
    void TimerAutoStartTimer();
    static constexpr int kQuietLimitMs = 1000;
    static constexpr int kReopenEveryMs = 1000;

    // --- The CAT link, for polling and the port check (PollCycle.cpp) ---
    // The link for name in FLink: kept while the name stays the same (so a
    // host name lookup serves every later attempt), made anew for another.
    CatLink& LinkFor(const std::string& name);
    // Begins opening name's link (a serial port opens at once); when it
    // fails, the error box names it and the result is false.
    bool OpenCatPort(const std::string& name);
    // The open error box for FLink's failure.
    void ShowOpenError();
    // Closes the link; a serial port drops what is still queued for sending.
    void CloseCatPort();

    // --- The window's own controls (WindowControls.cpp) ---
    void AntButtonAVGClick();
    void AntButtonAVGOnClick();
    // Positions are window client pixels.
    void ImageSfondoBiancoMouseDown(bool leftButton, bool doubleClick, int x, int y);
    void ImageSfondoBiancoMouseMove(bool leftButtonHeld, int x, int y);
    void ImageSfondoBiancoMouseUp();

    // --- CAT exchange (CatExchange.cpp) ---
    // Asks FLink for the level: FRequestCommand + ";" on a console link.
    void SendRequest();
    // Asks FLink its check query: "ZZMD;" on a console link.
    void SendModeQuery();
    // Takes what has arrived on FLink when it is called (at most one read's
    // worth): console text into buffer, one character at a time, through
    // HandleReplyChar; levels a link read itself to TakeReading. What arrives
    // meanwhile waits for the next call. The needle is repainted once, after
    // the last reply, however many replies came.
    void ReadReply(std::u16string& buffer);
    // As ReadReply, with what the caller has read already.
    void TakeInput(const LinkInput& input, std::u16string& buffer);
    // buffer already ends with ch; at ";" recognises an S-meter reply, hands
    // its level to TakeReading and empties the buffer.
    void HandleReplyChar(char16_t ch, std::u16string& buffer);
    // Level in dBm from characters 6 to 8 of a reply, or kNoLevel.
    static int ParseLevel(const std::u16string& reply);

    // --- Needle model (NeedleModel.cpp) ---
    // Smooths (while FAvgOn), sets FNeedleAngle, repaints the meter at once
    // (inside ReadReply: once that has taken every reply).
    void SetLevel(double level);
    // A reading from a link: FCalibrationDb added, SetLevel, and the level
    // listeners told.
    void TakeReading(double level);
    // Told of every reading from now on; the listener must outlive its
    // registration.
    void AddLevelListener(LevelListener* listener);
    void RemoveLevelListener(LevelListener* listener);
    // FAvgStep := 2 to the power FAvgType.
    void DeriveAvgStep();

    // --- Peak hold (PeakHold.cpp) ---
    // Switches the peak mark on or off and repaints; it starts afresh either
    // way, from the next level.
    void SetPeakHold(bool on);
    // Where the peak mark points; none while peak hold is off, before a
    // level, and while the peak lies at the needle's rest.
    std::optional<double> PeakMarkAngle() const;

    // --- Configuration file (ConfigFile.cpp) ---
    // A file of fewer lines ends the program at start; none is ever written.
    static constexpr size_t kMinConfigLines = 8;
    // Reads the configuration file into FConfigLines; false when it cannot be
    // read (the lines are then empty). whyNot, when given, gets a sentence on
    // a file that is there but cannot serve (a FIFO, a device, too large,
    // unreadable), and stays empty for a missing one.
    bool LoadConfigLines(std::string* whyNot = nullptr);
    void LoadConfig();
    bool SaveConfig();
    static bool LineStartsWith(const std::string& key, const std::string& line);
    static void ValueOf(const std::string& line, std::string& value);
    static int32_t IntValueOf(const std::string& line);
    bool ReplaceValue(const std::string& key, const std::string& value);
    bool ReplaceValue(const std::string& key, int32_t value);

    // A modal error box with one OK button, above the always-on-top window.
    virtual void ShowErrorBox(const std::string& text) = 0;
    // Where the user chooses another port, said after a port name that names
    // no device; empty where there is no such place.
    virtual std::string PortChoiceAdvice() const {
        return "Choose the port in Setup, on the CAT page.";
    }

    // --- State; values at creation ---
    int32_t FDragX = -1;
    int32_t FDragY = -1;
    std::string FVersionText;
    std::string FNameText;
    std::string FFirstVersionText;
    std::string FLastVersionText;
    std::string FCodeCredit;
    std::string FGraphicsCredit;
    std::string FDisclaimerText;
    std::string FAcronymText;
    std::string FComPort = "COM11";
    std::u16string FReplyBuffer;
    std::u16string FRequestCommand = u"ZZSM0";
    std::vector<std::string> FConfigLines; // UTF-8, without line ends
    std::unique_ptr<TPortaSeriale> FPort;  // made by FormCreate (or a test)
    std::unique_ptr<CatLink> FLink;        // the link of the last port name opened
    bool FWoodBox = false;
    bool FSynchOn = false;
    bool FAvgOn = false;
    int32_t FCatInterval = 20;
    int32_t FSmeterTop = 20;
    int32_t FSmeterLeft = 20;
    int32_t FPollPhase = 0;
    int32_t FMinInterval = 5;
    int32_t FMaxInterval = 500;
    double FLastLevel = kNoLevel; // whole dBm unless a calibration has tenths
    int32_t FRxNumber = 1;
    int32_t FAutoSynch = 1;
    int32_t FNeedleRed = 128;
    int32_t FNeedleGreen = 128;
    int32_t FNeedleBlue = 128;
    int32_t FAvgType = 1;
    int32_t FAvgStep = 2;
    PortHandle FPortHandle = INVALID_HANDLE_VALUE;
    // dB added to every reading before smoothing (the optional setting
    // CalibrationDb; 0 when absent).
    double FCalibrationDb = 0;
    // The last level a link gave, before the calibration: what the reading
    // is now, unsmoothed. kNoLevel while there is none (not polling, or the
    // needle resting for want of levels).
    double FLastReading = kNoLevel;
    // The antenna mark ('A', 'B') that readings carry from now on; 0: none.
    char FReadingTag = 0;
    double FNeedleAngle = kRestAngle;
    // Peak hold (the optional setting PeakHold; off when absent), fed by
    // SetLevel with the level shown and FClockMs's time, cleared when the
    // needle rests or stops.
    bool FPeakHoldOn = false;
    TPeakHold FPeakHold;
    int64_t (*FClockMs)() = SteadyMs;

protected:
    // The window's side of the steps. Every hook is pure, so that a window
    // (or a test double) that leaves one out does not compile.
    //
    // Repaints the meter area now; returns when the needle is drawn.
    virtual void RepaintMeter() = 0;
    // The window's current place in screen pixels, and a move of it.
    virtual int WindowTop() const = 0;
    virtual int WindowLeft() const = 0;
    virtual void MoveWindow(int left, int top) = 0;
    // The window's first place: as MoveWindow, but the window keeps itself
    // wholly inside the screens' available areas.
    virtual void PlaceWindow(int left, int top) = 0;
    // The face chosen by FWoodBox, with the lamps of FRxNumber painted in.
    virtual void ShowFace() = 0;
    // The Setup dialog's port list from FPort->Ports and FComPort.
    virtual void FillSetupPortList() = 0;
    // Start button or stop button shown; Setup button enabled when idle.
    virtual void ShowPollingControls(bool polling) = 0;
    // The AVG button or the lit AVG button shown.
    virtual void ShowAvgControls(bool avgOn) = 0;
    // The poll timer (Timer_CAT): its interval, and on or off; switching it on
    // starts a new full interval.
    virtual void SetPollInterval(int milliseconds) = 0;
    virtual void SetPollTimer(bool on) = 0;
    // The one-shot start timer (TimerAutoStart, 25 ms).
    virtual void SetAutoStartTimer(bool on) = 0;
    // Ends the event loop once the current event is handled.
    virtual void QuitEventLoop() = 0;

private:
    // Closes a link that is still open and lets it go; the port object stays.
    void ReleasePort();

    // Polling's watch on the console (PollCycle.cpp). Time is counted in
    // ticks of FCatInterval, as the poll timer gives them.
    void PollStep();
    void WatchLevels();
    void RestNeedle();
    void WaitForConsole();
    void PollOnNewLink();
    bool TicksReach(int32_t& ticks, int milliseconds) const;
    bool FLevelTaken = false; // SetLevel ran since the last look
    bool FResting = false;    // the needle rests for want of levels
    int32_t FQuietTicks = 0;  // ticks since the last level
    int32_t FWaitTicks = 0;   // ticks since the port was closed or last tried

    // FLink's open is under way; FFirstOpen: begun by the start, whose
    // failure stops polling with the error box.
    bool FOpenPending = false;
    bool FFirstOpen = false;

    std::vector<LevelListener*> FLevelListeners;

    bool FTerminated = false;
    std::string FQuietEndReason;
    bool FCloseStepsRun = false;
    int FSlotLock = -1; // the held receiver slot's lock file, -1: none

    // Two copies share the settings file: a save writes only what this copy
    // changed since it last read or wrote the file. These are the values,
    // in key order and as written, that it read or wrote last; empty until
    // the file was read.
    std::vector<std::string> FFileValues;
    // The optional settings' values as this copy read or wrote them last (or
    // their defaults), in the order of OptionalSettings().
    std::vector<std::string> FOptionalValues;
    // Where the program put the window, and the receiver offset it added to
    // the saved place: a window still there has not been moved by the user.
    int FPlacedLeft = 20;
    int FPlacedTop = 20;
    int32_t FPlaceOffset = 0;

    // Replies read in one go move the needle once, with the last state.
    bool FReadingReplies = false;
    bool FRepaintPending = false;
};
