// A quiet meter core that keeps what the port check and the links tell it:
// the check's status box (colour, text and tooltip), error boxes and link
// trouble. For tests that run TPortCheck against a real peer.
#pragma once

#include "core/PortCheck.h"
#include "link/PortaSeriale.h"
#include "tests/support/QuietCore.h"

#include <memory>
#include <string>
#include <vector>

class CheckedCore : public QuietCore, public CheckStatusBox {
public:
    CheckedCore() { FPort = std::make_unique<TPortaSeriale>(); }
    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    void ShowLinkTrouble(const std::string& text) override { troubles.push_back(text); }
    void ShowCheckStatus(CheckColour colour, const std::string& text) override {
        lastColour = colour;
        lastText = text;
    }
    void ShowCheckAbout(const std::string& text) override { about = text; }

    std::vector<std::string> errorBoxes;
    std::vector<std::string> troubles;
    CheckColour lastColour = CheckColour::ButtonFace;
    std::string lastText;
    std::string about;
};
