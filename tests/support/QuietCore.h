// The meter core with a window that does nothing: for tests that look at one
// side of the core and override only the hooks they watch. The window's place
// follows its moves, as a real window's does.
#pragma once

#include "core/SmeterCore.h"

#include <string>

class QuietCore : public TSmeterCore {
public:
    void ShowErrorBox(const std::string&) override {}
    void ShowLinkTrouble(const std::string&) override {}

protected:
    void RepaintMeter() override {}
    int WindowTop() const override { return quietTop_; }
    int WindowLeft() const override { return quietLeft_; }
    void MoveWindow(int left, int top) override {
        quietLeft_ = left;
        quietTop_ = top;
    }
    void PlaceWindow(int left, int top) override { MoveWindow(left, top); }
    void ShowFace() override {}
    void FillSetupPortList() override {}
    void ShowPollingControls(bool) override {}
    void ShowAvgControls(bool) override {}
    void SetPollInterval(int) override {}
    void SetPollTimer(bool) override {}
    void SetAutoStartTimer(bool) override {}
    void QuitEventLoop() override {}

private:
    int quietLeft_ = 20;
    int quietTop_ = 20;
};
