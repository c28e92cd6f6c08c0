/*
 * Runs a TCI WebSocket server on the loopback address through libwebsockets, with one service
 * thread and one watcher thread for signals. Every connection event reaches event() through
 * tciEvent. event() keeps one Client per connection in clients_, greets it, cuts its text into
 * ';'-ended commands for take(), and drives pushes from a timer on each connection. Every outgoing
 * frame goes through queue(), which stores it in the client's outbox and asks for a writable
 * callback. serve() needs a successful open() first, since the service and the watcher both use
 * context_.
 */
#include "TciServer.h"

#include <libwebsockets.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sim {
namespace {

// The server is the info.user that open() set; a context without one answers 0, so the connection
// goes on.
extern "C" int tciEvent(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    auto* server = static_cast<TciServer*>(lws_context_user(lws_get_context(wsi)));
    return server ? server->event(wsi, reason, in, len) : 0;
}

const lws_protocols kProtocols[] = {
    {"tci", tciEvent, 0, 4096, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// The greeting in two frames, one command cut between them, as a console's
// may come.
constexpr size_t kMaxQueued = 256;

const char* const kGreeting[] = {
    "protocol:vorrim-rozi-sim,2.0;device:Vorrim-R",
    "ozi Sim;receive_only:true;trx_count:2;channels_count:2;vfo_limits:10000,30000000;"
    "modulations_list:am,lsb,usb,cw,nfm;",
};

// Rounds to tenths, half away from zero, before printing: -73.04 gives "-73.0", and -73.05 becomes
// -730.5, rounded to -731, so "-73.1".
std::string dbmText(double dbm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::round(dbm * 10) / 10);
    return text;
}

// ASCII letters only, so command names match whatever case the client sends.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

struct TciServer::Client {
    struct Frame {
        std::string text;
        bool binary;
    };
    std::deque<Frame> outbox;
    std::string pending; // a command not yet ended
    int pushMs = 0;      // 0: no pushes asked for
    bool pushed = false; // the first push has gone
};

// An exact, case-sensitive match; with no match, style is left as it was.
bool parseTciStyle(const std::string& text, TciStyle& style) {
    const std::pair<const char*, TciStyle> names[] = {
        {"channel", TciStyle::Channel}, {"ex", TciStyle::Ex},
        {"sensors", TciStyle::Sensors}, {"smeter", TciStyle::Smeter},
        {"answer", TciStyle::Answer},   {"silent", TciStyle::Silent}};
    for (const auto& [name, value] : names)
        if (text == name) {
            style = value;
            return true;
        }
    return false;
}

std::string tciLevelCommand(TciStyle style, int trx, double dbm) {
    const std::string t = std::to_string(trx);
    switch (style) {
    case TciStyle::Channel:
        return "rx_channel_sensors:" + t + ",0," + dbmText(dbm) + ";";
    case TciStyle::Ex:
        return "rx_channel_sensors_ex:" + t + ",0," + dbmText(dbm) + "," + dbmText(dbm - 12) + "," +
               dbmText(-128) + ";";
    case TciStyle::Sensors:
        return "RX_SENSORS:" + t + "," + dbmText(dbm) + ";";
    case TciStyle::Smeter:
    case TciStyle::Answer:
    case TciStyle::Silent:
        break;
    }
    return "rx_smeter:" + t + ",0," + dbmText(dbm) + ";";
}

TciServer::TciServer(Options options, LevelSource level)
    : options_(options), level_(std::move(level)) {}

TciServer::~TciServer() {
    if (context_)
        lws_context_destroy(context_);
}

// Port 0 lets libwebsockets take any free port, and the real one is read back from the "default"
// vhost for portName(). A gid and uid of -1 ask libwebsockets to leave the process's identity as
// it is.
bool TciServer::open(int port, std::string& error) {
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info{};
    info.port = port;
    info.iface = "127.0.0.1";
    info.protocols = kProtocols;
    info.gid = static_cast<gid_t>(-1);
    info.uid = static_cast<uid_t>(-1);
    info.user = this;
    info.fd_limit_per_thread = 64;
    context_ = lws_create_context(&info);
    if (!context_) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " for TCI";
        return false;
    }
    port_ = lws_get_vhost_listen_port(lws_get_vhost_by_name(context_, "default"));
    return true;
}

std::string TciServer::portName() const {
    return "tci:127.0.0.1:" + std::to_string(port_);
}

bool TciServer::serve(int signalFd, const std::function<bool(char)>& stops) {
    // The signals come through a pipe that libwebsockets does not watch: a
    // thread of its own waits for them and wakes the service.
    int wake[2];
    if (pipe(wake) != 0)
        return false;
    std::thread watcher([&] {
        // The watcher passes each byte it reads to stops, and sets stop_ on a stop;
        // lws_cancel_service then breaks lws_service out of its wait, so the loop sees stop_.
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        while (!stop_ && poll(fds, 2, -1) >= 0) {
            char byte = 0;
            if (fds[1].revents)
                break;
            // Drains every byte that came, which relies on signalFd being non-blocking.
            while (read(signalFd, &byte, 1) == 1)
                if (stops(byte))
                    stop_ = true;
        }
        lws_cancel_service(context_);
    });
    int result = 0;
    while (!stop_ && result >= 0)
        result = lws_service(context_, 0);
    // stop_ is set before the wake byte is written, so the watcher leaves on either check and join
    // cannot wait forever.
    stop_ = true;
    [[maybe_unused]] const ssize_t n = write(wake[1], "x", 1);
    watcher.join();
    close(wake[0]);
    close(wake[1]);
    return result >= 0;
}

// Caps each outbox at 256 frames, so a stalled client costs bounded memory and sees the newest
// levels when it reads again.
void TciServer::queue(lws* wsi, Client& client, std::string text, bool binary) {
    // A client that reads nothing loses the oldest frames.
    if (client.outbox.size() >= kMaxQueued)
        client.outbox.pop_front();
    client.outbox.push_back({std::move(text), binary});
    lws_callback_on_writable(wsi);
}

void TciServer::push(lws* wsi, Client& client) {
    // A command far beyond any sane size, which begins as a level would: a
    // client that kept its start would read a level of its own making.
    if (options_.oversized && !client.pushed)
        queue(wsi, client, "rx_smeter:0,0,-1." + std::string(kOversized, '0') + ";");
    client.pushed = true;
    // Twenty bytes: the 18 characters of a zero-level rx_smeter command, then a NUL and 0x7f, sent
    // as a binary frame.
    if (options_.audio)
        queue(wsi, client, std::string("rx_smeter:0,0,0.0;\0\x7f", 20), true);
    // Both receivers in one frame.
    queue(wsi, client,
          tciLevelCommand(options_.style, 0, level_(1)) +
              tciLevelCommand(options_.style, 1, level_(2)));
}

void TciServer::take(lws* wsi, Client& client, const std::string& command) {
    if (options_.log)
        std::fprintf(stderr, "vorrim-rozi-sim: tci %s\n", command.c_str());
    const std::string text = lowered(command);
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string args = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (name == "rx_sensors_enable") {
        const size_t comma = args.find(',');
        // "true" must be the whole first argument: "true,100" turns pushes on at 100 ms, while
        // "truex,100" or "true" with no interval gives none.
        const bool on = args.compare(0, comma, "true") == 0;
        const int ms = comma == std::string::npos ? 0 : std::atoi(args.c_str() + comma + 1);
        // The interval must lie in 30..1000 ms and the style must push. Otherwise pushMs becomes 0
        // and the timer is cancelled, so "rx_sensors_enable:true,20" stops pushes already running.
        const bool pushes = on && ms >= 30 && ms <= 1000 && options_.style != TciStyle::Answer &&
                            options_.style != TciStyle::Silent;
        client.pushMs = pushes ? ms : 0;
        lws_set_timer_usecs(wsi, pushes ? static_cast<lws_usec_t>(ms) * 1000
                                        : LWS_SET_TIMER_USEC_CANCEL);
    } else if (name == "rx_smeter" && args.find(',') != std::string::npos &&
               options_.style != TciStyle::Silent) {
        // The reply is always in rx_smeter form, whatever the push style, and transceiver 0
        // reports receiver 1. Any other transceiver gets no reply.
        const int trx = std::atoi(args.c_str());
        if (trx == 0 || trx == 1)
            queue(wsi, client, tciLevelCommand(TciStyle::Smeter, trx, level_(trx + 1)));
    }
}

int TciServer::event(lws* wsi, int reason, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_ESTABLISHED: {
        if (options_.log)
            std::fprintf(stderr, "vorrim-rozi-sim: tci client connected\n");
        Client& client = clients_[wsi];
        for (const char* frame : kGreeting)
            queue(wsi, client, frame);
        if (!options_.neverReady)
            queue(wsi, client, "ready;");
        break;
    }
    case LWS_CALLBACK_CLOSED:
        clients_.erase(wsi);
        break;
    case LWS_CALLBACK_RECEIVE: {
        auto found = clients_.find(wsi);
        // Binary frames are ignored. Text is appended to pending because one command may span
        // frames.
        if (found == clients_.end() || lws_frame_is_binary(wsi))
            break;
        Client& client = found->second;
        client.pending.append(static_cast<const char*>(in), len);
        size_t end;
        while ((end = client.pending.find(';')) != std::string::npos) {
            const std::string command = client.pending.substr(0, end);
            client.pending.erase(0, end + 1);
            take(wsi, client, command);
        }
        // A tail over 4096 bytes with no ';' is dropped, which bounds memory.
        if (client.pending.size() > 4096)
            client.pending.clear();
        break;
    }
    case LWS_CALLBACK_TIMER: {
        auto found = clients_.find(wsi);
        if (found == clients_.end() || found->second.pushMs == 0)
            break;
        push(wsi, found->second);
        // The timer is re-armed after each push, so pushes repeat every pushMs.
        lws_set_timer_usecs(wsi, static_cast<lws_usec_t>(found->second.pushMs) * 1000);
        break;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
        auto found = clients_.find(wsi);
        if (found == clients_.end() || found->second.outbox.empty())
            break;
        Client& client = found->second;
        const Client::Frame frame = std::move(client.outbox.front());
        client.outbox.pop_front();
        // lws_write needs LWS_PRE writable bytes before the payload for its frame header.
        std::vector<unsigned char> bytes(LWS_PRE + frame.text.size());
        std::copy(frame.text.begin(), frame.text.end(), bytes.begin() + LWS_PRE);
        if (lws_write(wsi, bytes.data() + LWS_PRE, frame.text.size(),
                      frame.binary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT) <
            static_cast<int>(frame.text.size()))
            return -1;
        // Sends one frame per writable callback, and asks for another while frames remain.
        if (!client.outbox.empty())
            lws_callback_on_writable(wsi);
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace sim
