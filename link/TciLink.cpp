// The TCI link: libwebsockets on the link's own thread, the greeting, the
// sensor pushes (or the level queries) and what the console's end does.
#include "link/TciLink.h"

#include "link/EndpointName.h"
#include "link/TciText.h"

#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Declared ahead so kProtocols can name it; its body needs Session, defined below.
extern "C" int TciCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);

// The one protocol the context uses, then the all-null entry that ends the list.
const lws_protocols kProtocols[] = {
    {"vorrim-rozi-tci", TciCallback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// The meter says what goes wrong itself; libwebsockets would write to the
// terminal.
void QuietLibrary() {
    static std::once_flag once;
    // Sets the library's log level once per process, however many links begin.
    std::call_once(once, [] { lws_set_log_level(0, nullptr); });
}

} // namespace

// What the link's thread owns: the libwebsockets context and its one
// connection, and the state both threads look at (under FMutex).
struct TciLink::Session {
    // label reads this->host, the member, since the host parameter has been moved from; this
    // relies on host being declared before label.
    Session(std::string host, unsigned port, int pushMs, PushedInput& input)
        : host(std::move(host)), port(port), label(EndpointLabel(this->host, port)), pushMs(pushMs),
          input(input) {}

    // The link's thread.
    void Run();
    int Event(lws* wsi, lws_callback_reasons reason, void* in, size_t len);
    void Take(const std::string& command);
    void Failed(LinkError code, std::string text);
    void Closed();

    // The caller's thread.
    void Send(std::string text) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            outbox.push_back(std::move(text));
        }
        // Wakes lws_service on the link's thread, which then gets
        // LWS_CALLBACK_EVENT_WAIT_CANCELLED and asks for a writable callback.
        lws_cancel_service(context);
    }

    const std::string host;
    const unsigned port;
    const std::string label;
    const int pushMs;
    PushedInput& input;
    lws_context* context = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    // Written by RequestLevel on the caller's thread, read by Take on the link's: which trx's
    // pushed levels count.
    std::atomic<int> trx{0};
    std::atomic<bool> levelSeen{false};

    // Only on the link's thread.
    lws* wsi = nullptr;
    bool handshaking = false; // the TCP connect was made
    bool established = false; // and the WebSocket taken
    TciSplitter splitter;

    std::mutex mutex;
    // Leaves Pending once: to Connected on the first ready, or to Failed through Failed or
    // Progress's deadline; it never goes back.
    OpenState state = OpenState::Pending;
    LinkError error = LinkError::None;
    std::string errorText;
    bool lost = false;
    bool tookWebSocket = false;
    Clock::time_point readyAt;
    std::string device;
    std::deque<std::string> outbox;
};

namespace {

extern "C" int TciCallback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    // Begin gave the session to the context as its user data; with none the event is ignored.
    auto* session = static_cast<TciLink::Session*>(lws_context_user(lws_get_context(wsi)));
    return session ? session->Event(wsi, reason, in, len) : 0;
}

} // namespace

void TciLink::Session::Run() {
    lws_client_connect_info info{};
    info.context = context;
    info.address = host.c_str();
    info.port = static_cast<int>(port);
    info.path = "/";
    info.host = host.c_str();
    info.origin = host.c_str();
    info.protocol = nullptr;
    info.local_protocol_name = kProtocols[0].name;
    info.pwsi = &wsi;
    // A failure here has been told through the callback, or is told now.
    if (!lws_client_connect_via_info(&info))
        Failed(LinkError::Network, "Could not connect to " + label + ".");
    // Close sets stop and cancels the service, so lws_service returns and the loop ends.
    while (!stop)
        lws_service(context, 0);
}

int TciLink::Session::Event(lws* connection, lws_callback_reasons reason, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
        // Comes once the TCP connection is up and the upgrade request is being written, so a later
        // error means the server spoke but refused the WebSocket.
        handshaking = true;
        break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
        const std::string why = in ? std::string(static_cast<const char*>(in), len) : "";
        // Cleared so no writable callback is asked for on a connection that is gone.
        wsi = nullptr;
        if (handshaking) {
            Failed(LinkError::Network, label + " is no TCI server: it did not take a WebSocket" +
                                           (why.empty() ? "." : " (" + why + ")."));
        } else if (why.find("getaddrinfo") != std::string::npos) {
            Failed(LinkError::HostNotFound, "Host not found: " + host + ".");
        } else {
            Failed(LinkError::Refused,
                   "Connection refused by " + label +
                       ": switch TCI on in the console's settings, port 40001 by default.");
        }
        break;
    }
    case LWS_CALLBACK_CLIENT_ESTABLISHED: {
        established = true;
        // established is the link thread's alone; tookWebSocket is read by Progress, hence the
        // lock.
        std::lock_guard<std::mutex> lock(mutex);
        tookWebSocket = true;
        break;
    }
    case LWS_CALLBACK_CLIENT_RECEIVE:
        // Audio and IQ come as binary frames; the meter never asks for them.
        if (!lws_frame_is_binary(connection)) {
            for (const std::string& command :
                 splitter.Feed(std::string_view(static_cast<const char*>(in), len)))
                Take(command);
        }
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
        std::string text;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (outbox.empty())
                break;
            text = std::move(outbox.front());
            outbox.pop_front();
            more = !outbox.empty();
        }
        // libwebsockets needs LWS_PRE free bytes before the payload for the frame header.
        std::vector<unsigned char> frame(LWS_PRE + text.size());
        std::copy(text.begin(), text.end(), frame.begin() + LWS_PRE);
        // A short write returns -1, which makes libwebsockets close the connection.
        if (lws_write(connection, frame.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT) <
            static_cast<int>(text.size()))
            return -1;
        // One message per callback; another is asked for while any remain.
        if (more)
            lws_callback_on_writable(connection);
        break;
    }
    case LWS_CALLBACK_CLIENT_CLOSED:
        wsi = nullptr;
        Closed();
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
        std::lock_guard<std::mutex> lock(mutex);
        // Messages queued before ready wait here; Take asks for their write when ready comes.
        if (wsi && !outbox.empty() && state == OpenState::Connected)
            lws_callback_on_writable(wsi);
        break;
    }
    default:
        break;
    }
    return 0;
}

void TciLink::Session::Take(const std::string& command) {
    const TciMessage message = ParseTciCommand(command);
    switch (message.kind) {
    case TciMessage::Ready: {
        std::lock_guard<std::mutex> lock(mutex);
        if (state != OpenState::Pending)
            break;
        state = OpenState::Connected;
        readyAt = Clock::now();
        // Goes before anything queued earlier. A reading interval of 10 ms gives pushMs 30 and
        // "rx_sensors_enable:true,30;".
        outbox.push_front("rx_sensors_enable:true," + std::to_string(pushMs) + ";");
        lws_callback_on_writable(wsi);
        break;
    }
    case TciMessage::Device: {
        std::lock_guard<std::mutex> lock(mutex);
        device = message.device;
        break;
    }
    case TciMessage::Level:
        // Only channel 0 of the trx last asked for counts; the level is timed on arrival.
        if (message.trx == trx && message.channel == 0) {
            levelSeen = true;
            input.AddLevel({message.dbm, LinkClockMs()});
        }
        break;
    case TciMessage::Other:
        break;
    }
}

void TciLink::Session::Failed(LinkError code, std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    // The first failure wins, and none is taken once the link is ready.
    if (state != OpenState::Pending)
        return;
    state = OpenState::Failed;
    error = code;
    errorText = std::move(text);
}

void TciLink::Session::Closed() {
    std::unique_lock<std::mutex> lock(mutex);
    if (state == OpenState::Connected) {
        lost = true;
        return;
    }
    // Failed locks the same mutex, which is not recursive.
    lock.unlock();
    Failed(LinkError::Network,
           "The console at " + label + " closed the connection before it was ready.");
}

TciLink::TciLink(std::string name, std::string host, unsigned port)
    : CatLink(std::move(name)), FHost(std::move(host)), FPort(port) {}

TciLink::~TciLink() {
    Close();
}

void TciLink::SetReadingInterval(int milliseconds) {
    FReadingMs = milliseconds;
}

int TciLink::PushIntervalMs(int readingMs) {
    // A reading interval of 10 gives 30, one of 5000 gives 1000.
    return std::clamp(readingMs, 30, 1000);
}

bool TciLink::Begin() {
    // Close joins any earlier thread and FInput.Clear drops what it pushed, so nothing from the
    // last open is read as new.
    Close();
    ClearError();
    FInput.Clear();
    FAsking = false;
    FSilenceTold = false;
    QuietLibrary();

    auto session = std::make_unique<Session>(FHost, FPort, PushIntervalMs(FReadingMs), FInput);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.gid = static_cast<gid_t>(-1);
    info.uid = static_cast<uid_t>(-1);
    info.user = session.get();
    // One connection and the library's own few descriptors; without a limit
    // the library sizes its tables by the process's descriptor limit.
    info.fd_limit_per_thread = 16;
    // The library's own deadlines come after kReadyWait, which Progress
    // keeps and words.
    info.timeout_secs = static_cast<unsigned>(kReadyWait.count()) + 5;
    info.connect_timeout_secs = info.timeout_secs;
    session->context = lws_create_context(&info);
    if (!session->context) {
        Fail(LinkError::Network, "Could not start the WebSocket for " + Name() + ".");
        return false;
    }
    // The lambda holds the Session itself, which stays put when the unique_ptr moves into
    // FSession; context is set before the thread starts.
    Session& running = *session;
    session->thread = std::thread([&running] { running.Run(); });
    FSession = std::move(session);
    FBegun = Clock::now();
    return true;
}

OpenState TciLink::Progress() {
    if (!FSession)
        return OpenState::Failed;
    Session& session = *FSession;
    std::unique_lock<std::mutex> lock(session.mutex);
    // Applied under the session lock, so the deadline cannot overtake a ready that Take has
    // already recorded.
    if (session.state == OpenState::Pending && Clock::now() - FBegun >= kReadyWait) {
        session.state = OpenState::Failed;
        session.error = LinkError::NoAnswer;
        const std::string seconds = std::to_string(kReadyWait.count());
        session.errorText = session.tookWebSocket ? "The console at " + session.label +
                                                        " did not become ready: no \"ready;\" "
                                                        "within " +
                                                        seconds + " seconds."
                                                  : "No answer from " + session.label + " within " +
                                                        seconds + " seconds.";
    }
    const OpenState state = session.state;
    if (state == OpenState::Failed) {
        Fail(session.error, session.errorText);
        // Unlocked first: Close joins the link's thread, which may be waiting for this mutex, and
        // then destroys the mutex; state was copied for the return.
        lock.unlock();
        Close();
    }
    return state;
}

void TciLink::Close() {
    if (!FSession)
        return;
    FSession->stop = true;
    lws_cancel_service(FSession->context);
    FSession->thread.join();
    // The context is destroyed only after the join, so no callback runs on a freed session.
    lws_context_destroy(FSession->context);
    FSession.reset();
}

bool TciLink::IsOpen() const {
    return FSession != nullptr;
}

std::string TciLink::Device() const {
    if (!FSession)
        return {};
    std::lock_guard<std::mutex> lock(FSession->mutex);
    return FSession->state == OpenState::Connected ? FSession->device : std::string();
}

void TciLink::Send(std::string text) {
    if (FSession)
        FSession->Send(std::move(text));
}

void TciLink::RequestLevel(int receiver) {
    if (!FSession)
        return;
    Session& session = *FSession;
    // Receiver 2 is trx 1, any other receiver trx 0; trx is stored before the state check so Take
    // filters pushes by it.
    const int trx = receiver == 2 ? 1 : 0;
    session.trx = trx;
    Clock::time_point readyAt;
    {
        std::lock_guard<std::mutex> lock(session.mutex);
        if (session.state != OpenState::Connected || session.lost)
            return;
        readyAt = session.readyAt;
    }
    const auto sinceReady = Clock::now() - readyAt;
    // If no level has come kPushWait after ready, the link starts asking and keeps asking until
    // the next Begin.
    if (!session.levelSeen && sinceReady >= kPushWait)
        FAsking = true;
    if (FAsking)
        Send("rx_smeter:" + std::to_string(trx) + ",0;");
    // Told once per open, after kLevelWait without a level; it names trx + 1, so receiver 2 or 1.
    if (!session.levelSeen && sinceReady >= kLevelWait && !FSilenceTold) {
        FSilenceTold = true;
        FInput.AddError(LinkError::LevelRefused,
                        "The console at " + session.label + " neither pushed nor answered an " +
                            "S-meter level for receiver " + std::to_string(trx + 1) + ".");
    }
}

void TciLink::RequestCheck() {
    // Progress may fail and close the link here; a ready link's check answer carries its device
    // name.
    if (Progress() == OpenState::Connected)
        FInput.AddCheckAnswer(Device());
}

void TciLink::Read(LinkInput& input) {
    FInput.TakeInto(input);
}

bool TciLink::Lost() {
    // No session is not lost: a failed open is reported through Progress.
    if (!FSession)
        return false;
    std::lock_guard<std::mutex> lock(FSession->mutex);
    return FSession->lost;
}
