#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "meter/NeedleAngle.h"
#include "serial/PortaSeriale.h"

// A run of this many received characters without ";" is no reply but noise (a
// wrong baud rate, a line that never ends a reply); see HandleReplyChar.
inline constexpr size_t kReplyBufferLimit = 64;

// The meter's state that needs no window, and the logic that works on it: the
// CAT exchange with the console program, the needle model and the
// configuration file. The meter window derives from this class and fills in
// the hooks (repaint, error box, window position). Other parts of the program
// read and change the fields directly, as the window and the Setup dialog do.
class TSmeterCore {
public:
    TSmeterCore();
    virtual ~TSmeterCore();
    TSmeterCore(const TSmeterCore&) = delete;
    TSmeterCore& operator=(const TSmeterCore&) = delete;

    // --- CAT exchange (CatExchange.cpp) ---
    // Writes FRequestCommand + ";" to FPortHandle.
    void SendRequest();
    // Writes "ZZMD;" to the given handle.
    void SendModeQuery(PortHandle handle);
    // Drains every waiting byte into buffer, one at a time, through
    // HandleReplyChar.
    void ReadReply(PortHandle handle, std::u16string& buffer);
    // buffer already ends with ch; at ";" recognises an S-meter reply, hands
    // its level to SetLevel and empties the buffer.
    void HandleReplyChar(char16_t ch, std::u16string& buffer);
    // Level in dBm from characters 6 to 8 of a reply, or kNoLevel.
    static int ParseLevel(const std::u16string& reply);

    // --- Needle model (NeedleModel.cpp) ---
    // Smooths (while FAvgOn), sets FNeedleAngle, repaints the meter at once.
    void SetLevel(int level);
    // FAvgStep := 2 to the power FAvgType.
    void DeriveAvgStep();

    // --- Configuration file (ConfigFile.cpp) ---
    // Reads the configuration file into FConfigLines; false when it cannot be
    // read (the lines are then empty).
    bool LoadConfigLines();
    void LoadConfig();
    bool SaveConfig();
    static bool LineStartsWith(const std::string& key, const std::string& line);
    static void ValueOf(const std::string& line, std::string& value);
    static int32_t IntValueOf(const std::string& line);
    bool ReplaceValue(const std::string& key, const std::string& value);
    bool ReplaceValue(const std::string& key, int32_t value);

    // --- State; values at creation ---
    std::string FComPort = "COM11";
    std::u16string FReplyBuffer;
    std::u16string FRequestCommand = u"ZZSM0";
    std::vector<std::string> FConfigLines; // UTF-8, without line ends
    std::unique_ptr<TPortaSeriale> FPort;  // created by the owner
    bool FWoodBox = false;
    bool FAvgOn = false;
    int32_t FCatInterval = 20;
    int32_t FSmeterTop = 20;
    int32_t FSmeterLeft = 20;
    int32_t FMinInterval = 5;
    int32_t FMaxInterval = 500;
    int32_t FLastLevel = kNoLevel;
    int32_t FRxNumber = 1;
    int32_t FAutoSynch = 1;
    int32_t FAvgType = 1;
    int32_t FAvgStep = 2;
    PortHandle FPortHandle = INVALID_HANDLE_VALUE;
    double FNeedleAngle = kRestAngle;

protected:
    // Repaints the meter area now; returns when the needle is drawn.
    virtual void RepaintMeter() {}
    // A modal error box with one OK button, above the always-on-top window.
    virtual void ShowErrorBox(const std::string& text) { (void)text; }
    // The window's current place in screen pixels.
    virtual int WindowTop() const { return FSmeterTop; }
    virtual int WindowLeft() const { return FSmeterLeft; }
};
