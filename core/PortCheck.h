// The port check of the Setup dialog: does the console program answer its
// mode query on a chosen port? The check opens the link as polling does,
// asks the link's check query (the console's "ZZMD;"), and then judges what
// has arrived once per pass, for up to kCheckPasses passes kCheckPassMs apart. The
// caller paces the passes (a timer, or a test driving them directly); the
// verdict and the progress go to a status box through CheckStatusBox.
#pragma once

#include <string>

class TSmeterCore;

enum class CheckColour { ButtonFace, Red, Yellow, Lime };

// The status box beside the Check button.
class CheckStatusBox {
public:
    virtual ~CheckStatusBox() = default;
    virtual void ShowCheckStatus(CheckColour colour, const std::string& text) = 0;
    // After an "Ok": what the other end said of itself with its answer (a
    // console's device name), for the box's tooltip. Not called when it said
    // nothing.
    virtual void ShowCheckAbout(const std::string& /*text*/) {}
};

inline constexpr int kCheckPasses = 100;
inline constexpr int kCheckPassMs = 25;

// Works on the meter's link, which is free while the Setup dialog is open
// (polling is off then).
class TPortCheck {
public:
    TPortCheck(TSmeterCore& meter, CheckStatusBox& status);
    // A check still running is ended: the port does not stay open.
    ~TPortCheck();
    TPortCheck(const TPortCheck&) = delete;
    TPortCheck& operator=(const TPortCheck&) = delete;

    // Opens and sets up portName and sends the queries (a network link's
    // once its connect is made, in the passes). True when the passes follow;
    // false when the check has already ended: the port did not open (an
    // error box names it, the status box keeps its text) or refused the line
    // settings (red "Error on set DCB", port closed). A connect that fails
    // later ends the check with the same error box.
    bool Begin(const std::string& portName);
    // The next pass: its number in the status box, the waiting bytes read and
    // judged. True while more passes are to come; false when the check has
    // ended with its verdict and the port closed.
    bool Pass();
    // Ends a running check without a verdict: port closed. Does nothing when
    // no check runs.
    void Abort();

    bool Running() const { return FRunning; }
    // Passes done in the current or last check.
    int PassNumber() const { return FPass; }

private:
    // The link is open: line settings, stale input dropped, the queries sent.
    // False when the check ended there.
    bool SendQueries();
    bool JudgeAnswers(const struct LinkInput& input);
    bool MorePasses();
    void Finish();

    TSmeterCore& FMeter;
    CheckStatusBox& FStatus;
    bool FRunning = false;
    int FPass = 0;
    bool FConnecting = false; // a network link's connect is under way
};

// The colour of the status box while waiting in pass n: yellow for passes
// 8 to 10 of every ten.
CheckColour WaitingColour(int pass);
