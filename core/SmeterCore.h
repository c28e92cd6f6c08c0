#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/SteadyClock.h"
#include "core/Calibration.h"
#include "core/NeedleAngle.h"
#include "core/PeakHold.h"
#include "core/ReadingFeed.h"
#include "history/LevelListener.h"
#include "link/PortaSeriale.h"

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
    // What a lost link brought before it went is still taken.
    void Timer_CATTimer();
    void TimerAutoStartTimer();
    static constexpr int kQuietLimitMs = 1000;
    static constexpr int kReopenEveryMs = 1000;

    // --- The CAT link, for polling and the port check (PollCycle.cpp) ---
    // The link for name in FLink: kept while the name stays the same (so a
    // host name lookup serves every later attempt), made anew for another.
    CatLink& LinkFor(const std::string& name);
    // Begins opening name's link for the user (a serial port opens at once),
    // renewed so that a link that gave way tries again; when it fails, the
    // error box names it and the result is false.
    bool OpenCatPort(const std::string& name);
    // The open error box for FLink's failure: "Impossible to open serial
    // port: NAME", or "Impossible to connect to NAME" for a network link,
    // and the link's reason.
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

    // --- The exchange with the link (CatExchange.cpp) ---
    // Asks FLink for the level of receiver FRequestReceiver.
    void SendRequest();
    // Asks FLink its check query.
    void SendModeQuery();
    // Takes what has arrived on FLink when it is called (at most one read's
    // worth) through TakeInput. What arrives meanwhile waits for the next
    // call.
    void ReadReply();
    // The link's arrival descriptor while polling takes what arrives on it
    // (an open link, polling on); -1 otherwise.
    int ArrivalDescriptor() const;
    // Input waits on the arrival descriptor: taken now, between the ticks,
    // so that a pushed level moves the needle when it comes. False when
    // polling does not take it now.
    bool InputArrived();
    // Told when ArrivalDescriptor may have changed: at every tick, and
    // before the link it came from goes.
    virtual void FollowArrivals() {}
    // Every level to TakeReading, in order, with its time; the needle is
    // repainted once, after the last, however many came. An error the link
    // found goes to ReportLinkTrouble.
    void TakeInput(const LinkInput& input);
    // An error a link found while polling: told once per cause (the same
    // code and text again says nothing new) through ShowLinkTrouble, until a
    // level comes or polling starts again. A peer that turns this computer
    // away on kRefusalsToStop connections in a row cannot be polled: polling
    // stops with the error box.
    void ReportLinkTrouble(LinkError code, const std::string& text);
    static constexpr int kRefusalsToStop = 3;

    // --- Needle model (NeedleModel.cpp) ---
    // Smooths (while FAvgOn), sets FNeedleAngle, repaints the meter at once
    // (inside ReadReply: once that has taken every reply).
    void SetLevel(double level);
    // A reading from a link, measured at unixMs: FCalibration added,
    // SetLevel, and the level listeners told. A level outside what a
    // receiver can report (kLowestLevel to kHighestLevel after the
    // calibration) is no level: an answer to another question, or garbage.
    void TakeReading(double level, int64_t unixMs = LinkClockMs());
    static constexpr double kLowestLevel = -200;
    static constexpr double kHighestLevel = 30;
    // Those told of every reading, and the antenna mark the readings carry.
    TReadingFeed& Readings() { return FReadings; }
    const TReadingFeed& Readings() const { return FReadings; }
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
    // What a link found wrong while polling, said where the user sees it
    // without being stopped (the needle's tooltip, one stderr line); empty:
    // the trouble is over.
    virtual void ShowLinkTrouble(const std::string& text) = 0;
    // Where the user chooses another port, said after a port name that names
    // no device; empty where there is no such place.
    virtual std::string PortChoiceAdvice() const {
        return "Choose the port in Setup, on the CAT page.";
    }
    // Whether a start whose open got no answer in time or found no network
    // (a name service or network not up yet at boot) goes on trying about
    // once a second, as after a lost link, telling why once through
    // ShowLinkTrouble, instead of stopping with the error box.
    virtual bool KeepsTryingAtStart() const { return false; }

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
    // The receiver polling asks for: FRxNumber at the start, when that is 1
    // or 2 (another number leaves it as it was).
    int32_t FRequestReceiver = 1;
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
    // The calibration in force and the reading now (Calibration.h).
    TCalibration FCalibration;
    double FNeedleAngle = kRestAngle;
    // Peak hold, its switch and its peak: fed by SetLevel with the level
    // shown and FClockMs's time while on, cleared when the needle rests or
    // stops.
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

    // The link trouble told last (None: none is shown), and the connections
    // in a row on which the peer turned this computer away.
    LinkError FTroubleCode = LinkError::None;
    std::string FTroubleText;
    int FRefusedOpens = 0;
    bool FRefusedThisOpen = false;
    void ClearLinkTrouble();

    TReadingFeed FReadings;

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
