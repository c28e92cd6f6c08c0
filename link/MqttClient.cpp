/*
 * Keeps one libmosquitto client connected from a detached thread running Shared::Run: it connects,
 * serves the connection with mosquitto_loop until it ends, tells the cause once, waits kRetryEvery
 * and reconnects until Stop sets stopping. The owner and the thread each hold Shared through a
 * shared pointer, and the library's callbacks reach it through the user data pointer given to
 * mosquitto_new. Every handler call goes through Tell under the mutex, so handlers must not call
 * Subscribe, Unsubscribe or Stop, which take the same mutex.
 */
#include "link/MqttClient.h"

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

void InitLibrary() {
    static std::once_flag once;
    // Never cleaned up: a thread given up on at the end may still use it.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

// What the owner and the thread share; the last of them to go destroys the
// client, so a thread that outlives its owner still has it.
struct MqttClient::Shared {
    MqttUrl url;
    Handlers handlers;
    std::optional<Message> will;
    mosquitto* mosq = nullptr;

    std::atomic<bool> connected{false};
    // Guards the handlers (off after Stop), the topics and the thread's end.
    std::mutex mutex;
    std::condition_variable wake;
    // active: handlers may still be called, cleared by the first Stop; stopping: the thread is to
    // end; started: Start got as far as the thread; finished: Run has returned, for Stop's wait.
    bool active = true;
    bool stopping = false;
    bool started = false;
    bool finished = false;
    std::set<std::string> topics;

    // The thread's own: the last trouble told, and a refusal the broker
    // gave on this connection.
    std::string toldTrouble;
    bool refusedNow = false;

    ~Shared() {
        if (mosq)
            mosquitto_destroy(mosq);
    }

    bool Stopping() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    // Stop clears active under this same mutex, so a handler already under way when Stop begins
    // finishes before Stop goes on, and none starts after.
    template <typename Call> void Tell(Call call) {
        std::lock_guard<std::mutex> lock(mutex);
        if (active)
            call();
    }

    void Trouble(LinkError code, const std::string& text) {
        // A cause is told only when it differs from the last one told, so a broker that stays away
        // is reported once, not on every retry; Connected clears toldTrouble, so the same cause is
        // told again after a connection has been made.
        if (text == toldTrouble)
            return;
        toldTrouble = text;
        Tell([&] {
            if (handlers.trouble)
                handlers.trouble(code, text);
        });
    }

    // A call's failure, with the errno it left.
    void Failed(int rc, int error) {
        const std::string where = MqttBrokerLabel(url);
        switch (rc) {
        case MOSQ_ERR_EAI:
            Trouble(LinkError::HostNotFound,
                    "The MQTT broker's host name \"" + url.host + "\" is not known.");
            return;
        case MOSQ_ERR_TLS:
            Trouble(LinkError::Network,
                    "The TLS connection to the MQTT broker at " + where +
                        " failed: its certificate is not trusted or does not name " + url.host +
                        ", or it speaks no TLS on that port.");
            return;
        case MOSQ_ERR_ERRNO:
            if (error == ECONNREFUSED) {
                Trouble(LinkError::Refused, "Nothing accepts connections at " + where +
                                                ": is the MQTT broker running?");
                return;
            }
            if (error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH) {
                Trouble(LinkError::NoAnswer, "The MQTT broker at " + where + " does not answer.");
                return;
            }
            break;
        default:
            break;
        }
        Trouble(LinkError::Network, "The connection to the MQTT broker at " + where + " was lost.");
    }

    void Connected(int rc) {
        if (rc != 0) {
            refusedNow = true;
            // Connack codes 4 and 5 are told as the user name or password, any other nonzero code
            // by the library's text for it; refusedNow keeps Run from adding the general
            // lost-connection text for the same connection.
            const std::string why = rc == 4 || rc == 5 ? "the user name or password"
                                                       : std::string(mosquitto_connack_string(rc));
            Trouble(LinkError::NotAllowed,
                    "The MQTT broker at " + MqttBrokerLabel(url) + " refused " + why + ".");
            return;
        }
        toldTrouble.clear();
        // connected is set before the topics are sent: a Subscribe that runs in between sees
        // connected and sends its topic itself, and one that ran earlier left it in topics, so no
        // topic is missed and at worst one is sent twice.
        connected = true;
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& topic : topics)
            mosquitto_subscribe(mosq, nullptr, topic.c_str(), 0);
        if (active && handlers.connected)
            handlers.connected();
    }

    // Serves one connection until it ends; its last result.
    int Serve() {
        refusedNow = false;
        int rc = MOSQ_ERR_SUCCESS;
        // A stop with a connection ends with our goodbye; one without ends
        // here.
        while (rc == MOSQ_ERR_SUCCESS && !(Stopping() && !connected))
            rc = mosquitto_loop(mosq, 1000, 1);
        connected = false;
        return rc;
    }

    void Run() {
        int rc = mosquitto_connect_async(mosq, url.host.c_str(), static_cast<int>(url.port),
                                         kKeepAliveSeconds);
        // errno is read right after each call, before anything can change it; Failed uses it only
        // for MOSQ_ERR_ERRNO.
        int error = errno;
        while (true) {
            if (rc == MOSQ_ERR_SUCCESS) {
                rc = Serve();
                error = errno;
            }
            if (Stopping())
                break;
            if (!refusedNow)
                Failed(rc, error);
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate makes the wait end as soon as Stop sets stopping and notifies, so
                // a stop during the pause does not wait out kRetryEvery.
                if (wake.wait_for(lock, kRetryEvery, [this] { return stopping; }))
                    break;
            }
            rc = mosquitto_reconnect_async(mosq);
            error = errno;
        }
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        wake.notify_all();
    }
};

MqttClient::MqttClient(MqttUrl url, Handlers handlers, std::optional<Message> will)
    : FShared(std::make_shared<Shared>()) {
    FShared->url = std::move(url);
    FShared->handlers = std::move(handlers);
    FShared->will = std::move(will);
}

MqttClient::~MqttClient() {
    Stop();
}

void MqttClient::Start() {
    InitLibrary();
    Shared& s = *FShared;
    // &s is the user data every callback below receives; it stays valid while the thread holds its
    // copy of FShared.
    s.mosq = mosquitto_new(nullptr, true, &s);
    if (!s.mosq) {
        s.Trouble(LinkError::Network, "No MQTT client could be made (out of memory).");
        return;
    }
    // The loop runs on Run's thread while Publish, Subscribe and Stop come from the owner's.
    mosquitto_threaded_set(s.mosq, true);
    if (!s.url.user.empty())
        mosquitto_username_pw_set(s.mosq, s.url.user.c_str(),
                                  s.url.password ? s.url.password->c_str() : nullptr);
    if (s.will)
        mosquitto_will_set(s.mosq, s.will->topic.c_str(), static_cast<int>(s.will->payload.size()),
                           s.will->payload.data(), 0, s.will->retain);
    // A failure here returns before started is set, so Stop returns at once and ~Shared destroys
    // the client.
    if (s.url.tls && mosquitto_tls_set(s.mosq, nullptr, "/etc/ssl/certs", nullptr, nullptr,
                                       nullptr) != MOSQ_ERR_SUCCESS) {
        s.Trouble(LinkError::Network, "The system's CA certificates (/etc/ssl/certs) cannot be "
                                      "read for the TLS connection to the MQTT broker.");
        return;
    }
    // The callbacks capture nothing, so they convert to the plain function pointers the library
    // takes.
    mosquitto_connect_callback_set(s.mosq, [](mosquitto*, void* shared, int rc) {
        static_cast<Shared*>(shared)->Connected(rc);
    });
    mosquitto_disconnect_callback_set(s.mosq, [](mosquitto*, void* shared, int) {
        static_cast<Shared*>(shared)->connected = false;
    });
    mosquitto_subscribe_callback_set(s.mosq, [](mosquitto*, void* shared, int, int, const int*) {
        Shared& s = *static_cast<Shared*>(shared);
        s.Tell([&s] {
            if (s.handlers.subscribed)
                s.handlers.subscribed();
        });
    });
    mosquitto_message_callback_set(
        s.mosq, [](mosquitto*, void* shared, const mosquitto_message* message) {
            Shared& s = *static_cast<Shared*>(shared);
            const std::string topic = message->topic ? message->topic : "";
            // The length check keeps a message with no payload to an empty string.
            const std::string payload(static_cast<const char*>(message->payload),
                                      message->payloadlen > 0 ? message->payloadlen : 0);
            s.Tell([&] {
                if (s.handlers.message)
                    s.handlers.message(topic, payload);
            });
        });
    s.started = true;
    // The thread's own copy of FShared keeps Shared and the client alive after an owner that
    // stopped without waiting has gone.
    std::thread([shared = FShared] { shared->Run(); }).detach();
}

bool MqttClient::Publish(const Message& message) {
    Shared& s = *FShared;
    if (!s.mosq || !s.connected)
        return false;
    return mosquitto_publish(s.mosq, nullptr, message.topic.c_str(),
                             static_cast<int>(message.payload.size()), message.payload.data(), 0,
                             message.retain) == MOSQ_ERR_SUCCESS;
}

void MqttClient::Subscribe(const std::string& topic) {
    Shared& s = *FShared;
    std::lock_guard<std::mutex> lock(s.mutex);
    // A topic already in the set is not sent again; before Start there is no client, and the topic
    // waits in topics for the first connection.
    if (!s.topics.insert(topic).second || !s.mosq)
        return;
    // Without a connection it is subscribed to at the next one.
    if (s.connected)
        mosquitto_subscribe(s.mosq, nullptr, topic.c_str(), 0);
}

void MqttClient::Unsubscribe(const std::string& topic) {
    Shared& s = *FShared;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.topics.erase(topic) == 0 || !s.mosq)
        return;
    if (s.connected)
        mosquitto_unsubscribe(s.mosq, nullptr, topic.c_str());
}

void MqttClient::Stop(const std::optional<Message>& last, std::chrono::milliseconds wait) {
    Shared& s = *FShared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Only the first Stop goes on, so the destructor's Stop after an explicit one returns
        // here.
        if (!s.active)
            return;
        s.active = false;
    }
    if (!s.started)
        return;
    // Only a connection has a goodbye to send: without one there is nothing
    // to wait for, and the thread ends by itself (at once, or after a name
    // lookup or a connect under way).
    const bool goodbye = s.connected;
    // last is published before the disconnect so it goes out ahead of the goodbye.
    if (last)
        Publish(*last);
    mosquitto_disconnect(s.mosq);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.stopping = true;
    s.wake.notify_all();
    // The destructor passes the default wait of zero and so never blocks; waiting for the goodbye
    // takes a wait such as kStopWait.
    if (goodbye)
        s.wake.wait_for(lock, wait, [&s] { return s.finished; });
}
