#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

struct lws;
struct lws_context;

namespace sim {

// How the console pushes its S-meter: rx_channel_sensors, its _ex form,
// the older rx_sensors, or rx_smeter; Answer pushes nothing and only
// answers "rx_smeter:TRX,CH;" queries; Silent neither pushes nor answers.
enum class TciStyle { Channel, Ex, Sensors, Smeter, Answer, Silent };

bool parseTciStyle(const std::string& text, TciStyle& style);
// One level command for transceiver trx, channel 0, in style (Answer
// answers as rx_smeter does).
std::string tciLevelCommand(TciStyle style, int trx, double dbm);

// A console's TCI server on 127.0.0.1 (libwebsockets): the greeting ending
// in "ready;" to each client, then both receivers' levels at the interval
// the client asks for with rx_sensors_enable. Receiver 1 is transceiver 0,
// receiver 2 transceiver 1. A level is read at each push, so a change shows
// at the next one.
class TciServer {
public:
    struct Options {
        TciStyle style = TciStyle::Channel;
        bool neverReady = false; // the greeting without its "ready;"
        bool audio = false;      // a binary frame before each push, as audio would be
        bool oversized = false;  // one text frame of kOversized bytes before the first push
        bool log = false;        // each command to standard error
    };
    // The level of receiver 1 or 2 in dBm, now.
    using LevelSource = std::function<double(int receiver)>;

    TciServer(Options options, LevelSource level);
    ~TciServer();
    TciServer(const TciServer&) = delete;
    TciServer& operator=(const TciServer&) = delete;

    // Port 0 takes any free port.
    bool open(int port, std::string& error);
    // "tci:127.0.0.1:PORT": the port name the meter opens.
    std::string portName() const;
    // Serves until signalFd brings a byte for which stops is true (true), or
    // the service fails (false). stops runs on a thread of its own.
    bool serve(int signalFd, const std::function<bool(char)>& stops);

    static constexpr size_t kOversized = 1 << 20;

    // libwebsockets' callback, for the connections of this server.
    int event(lws* wsi, int reason, void* in, size_t len);

private:
    struct Client;

    void take(lws* wsi, Client& client, const std::string& command);
    void push(lws* wsi, Client& client);
    void queue(lws* wsi, Client& client, std::string text, bool binary = false);

    const Options options_;
    const LevelSource level_;
    lws_context* context_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::map<lws*, Client> clients_;
};

} // namespace sim
