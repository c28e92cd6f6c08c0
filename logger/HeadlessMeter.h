// The meter's own core without a window, for the logger: polling, the links,
// the calibration and the reopening of a lost console are the meter's; the
// window's hooks do nothing, and the poll timer is a loop that sleeps the
// poll interval between ticks. No settings file is read and no receiver
// slot taken.
#pragma once

#include "core/SmeterCore.h"
#include "logger/LoggerOptions.h"

#include <csignal>
#include <functional>

class THeadlessMeter : public TSmeterCore {
public:
    THeadlessMeter();

    // The port, receiver, interval and calibration to poll with.
    void Configure(const LoggerOptions& options);

    // Starts polling as the meter's start button does and ticks until stop
    // is set, seconds have passed (0: no limit), polling ends by itself (the
    // port did not open at the start) or afterTick, called after every poll
    // tick, returns false (the output has stopped). Status 0 for an end by
    // stop or time, 1 otherwise; the reason is then on stderr.
    int Run(const volatile std::sig_atomic_t& stop, long long seconds,
            const std::function<bool()>& afterTick);

    // One line on stderr: "vorrim-rozi-log: " and the text's lines parted by
    // " / ".
    void ShowErrorBox(const std::string& text) override;
    // The same line, once per cause; the end of a trouble says nothing.
    void ShowLinkTrouble(const std::string& text) override;
    // The logger has no Setup dialog; its port is the one on its command line.
    std::string PortChoiceAdvice() const override { return {}; }
    // Started at boot, the network may not be up yet.
    bool KeepsTryingAtStart() const override { return true; }

protected:
    void RepaintMeter() override {}
    int WindowTop() const override { return 0; }
    int WindowLeft() const override { return 0; }
    void MoveWindow(int, int) override {}
    void PlaceWindow(int, int) override {}
    void ShowFace() override {}
    void FillSetupPortList() override {}
    void ShowPollingControls(bool) override {}
    void ShowAvgControls(bool) override {}
    void SetPollInterval(int) override {}
    void SetPollTimer(bool on) override { FTimerOn = on; }
    void SetAutoStartTimer(bool) override {}
    void QuitEventLoop() override {}

private:
    bool FTimerOn = false;
};

// The text of an error box as the logger's stderr line, without the line end.
std::string LoggerErrorLine(const std::string& text);
void WriteLoggerError(const std::string& text);
