#pragma once

// The meter core driven without a window: its hooks record what they were
// asked, and a pty plays the console program at the other end of its port.

#include "core/SmeterCore.h"
#include "tests/support/PtyPair.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// The core as the window sees it. Every hook call goes into log, in order, as
// a short entry ("timer on", "interval 20", "move 52,52", ...); the window's
// place follows MoveWindow as a real window would.
class ProbeCore : public TSmeterCore {
public:
    std::vector<std::string> log;
    std::vector<std::string> errorBoxes;
    std::vector<std::string> troubles; // ShowLinkTrouble's texts, in order
    std::vector<double> repaints;      // the needle angle at each repaint
    std::vector<int> smoothed;         // FLastLevel at each repaint
    int left = 20;
    int top = 20;
    // Called when the core asks where the window is (SaveConfig does).
    std::function<void()> onWindowTop;

    // The log entries written since mark (an earlier log.size()).
    std::vector<std::string> LogSince(size_t mark) const {
        return {log.begin() + static_cast<std::ptrdiff_t>(mark), log.end()};
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : log)
            n += e == entry;
        return n;
    }

    void ShowErrorBox(const std::string& text) override {
        errorBoxes.push_back(text);
        log.push_back("error box");
    }
    void ShowLinkTrouble(const std::string& text) override {
        troubles.push_back(text);
        log.push_back(text.empty() ? "trouble over" : "trouble");
    }

protected:
    void RepaintMeter() override {
        repaints.push_back(FNeedleAngle);
        smoothed.push_back(FLastLevel);
        log.push_back("repaint");
    }
    int WindowTop() const override {
        if (onWindowTop)
            onWindowTop();
        return top;
    }
    int WindowLeft() const override { return left; }
    void MoveWindow(int l, int t) override {
        left = l;
        top = t;
        log.push_back("move " + std::to_string(l) + "," + std::to_string(t));
    }
    // No screens here: the first place is taken as it is.
    void PlaceWindow(int l, int t) override { MoveWindow(l, t); }
    void ShowFace() override { log.push_back("face"); }
    void FillSetupPortList() override { log.push_back("port list"); }
    void ShowPollingControls(bool polling) override {
        log.push_back(polling ? "controls polling" : "controls idle");
    }
    void ShowAvgControls(bool avgOn) override { log.push_back(avgOn ? "avg on" : "avg off"); }
    void SetPollInterval(int ms) override { log.push_back("interval " + std::to_string(ms)); }
    void SetPollTimer(bool on) override { log.push_back(on ? "timer on" : "timer off"); }
    void SetAutoStartTimer(bool on) override {
        log.push_back(on ? "autostart on" : "autostart off");
    }
    void QuitEventLoop() override { log.push_back("quit"); }
};

// A core whose port is the slave side of a pty; the test writes and reads the
// master side as the console program.
class MeterOnPty {
public:
    MeterOnPty() {
        core.FPort = std::make_unique<TPortaSeriale>();
        core.FComPort = pty.slavePath();
    }
    ~MeterOnPty() {
        if (PortOpen())
            core.CloseCatPort();
    }
    MeterOnPty(const MeterOnPty&) = delete;
    MeterOnPty& operator=(const MeterOnPty&) = delete;

    // The meter's port is open (its link is open or opening).
    bool PortOpen() const { return core.FLink && core.FLink->IsOpen(); }
    // Bytes the console sent that wait at the meter's port.
    size_t Waiting() const { return bytesWaiting(pty.slave()); }
    // What the meter has sent, once count bytes have come.
    std::string Wire(size_t count) { return pty.read(count, std::chrono::seconds(5)); }
    // Everything the meter has sent up to now.
    std::string WireSoFar() { return pty.drain(std::chrono::milliseconds(20)); }
    // The console program answers; returns once every byte waits at the meter.
    bool Answer(const std::string& bytes) {
        const size_t before = Waiting();
        return pty.write(bytes) &&
               waitForBytes(pty.slave(), before + bytes.size(), std::chrono::seconds(5));
    }
    // True when the master side sees that nobody holds the slave open.
    bool HungUp() {
        pollfd p{pty.master(), POLLIN, 0};
        return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

    PtyPair pty;
    ProbeCore core;
};

// A fresh folder, removed afterwards; the current folder is left alone.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/vr-scratch-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
