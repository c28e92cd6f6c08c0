#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text side of TCI, a console's WebSocket protocol: commands of the form
// "name:arg,arg,...;" or "name;", several to a frame or one across frames.
// No sockets here: bytes in, commands out, so that every form a console
// sends can be tried in a table.

// Cuts the bytes of the text frames, in the order they came, into commands
// (without their ";"). Memory stays bounded: a command longer than
// kMaxCommand is dropped whole, up to and with its ";".
class TciSplitter {
public:
    std::vector<std::string> Feed(std::string_view bytes);

    static constexpr size_t kMaxCommand = 1024;

private:
    std::string FPending;
    bool FOverlong = false;
};

// What one command says, as far as the meter cares.
struct TciMessage {
    enum Kind { Other, Ready, Device, Level };
    Kind kind = Other;
    std::string device; // Device: the console's device name
    int trx = 0;        // Level: the transceiver,
    int channel = 0;    // its receive channel,
    double dbm = 0;     // and the S-meter level
};

// Names are taken in any case; spaces and line ends around a command are
// ignored. Levels come in four forms:
//   rx_channel_sensors:TRX,CH,DBM        rx_smeter:TRX,CH,DBM
//   rx_channel_sensors_ex:TRX,CH,DBM,... rx_sensors:TRX,DBM (channel 0)
// A level command whose numbers do not read is Other.
TciMessage ParseTciCommand(std::string_view command);
