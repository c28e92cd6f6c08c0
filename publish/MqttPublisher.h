#pragma once

#include "history/LevelListener.h"
#include "link/MqttClient.h"
#include "publish/PublishedJson.h"

#include <functional>
#include <mutex>
#include <string>

// Every reading to an MQTT broker: TOPIC/rxN one message per reading (QoS 0,
// not retained), TOPIC/rxN/summary about once a second of readings
// (retained), TOPIC/status "online" (retained, with "offline" as the last
// will and at a clean end), and, unless switched off, Home Assistant's
// discovery config for each receiver read. Readings made while the broker is
// away are dropped.
class MqttPublisher : public LevelListener {
public:
    using TroubleHandler = std::function<void(const std::string& text)>;

    // trouble: why there is no connection, once per cause, on the client's
    // thread.
    MqttPublisher(const MqttUrl& url, bool discovery, TroubleHandler trouble);
    ~MqttPublisher() override;

    void Start();
    void LevelRead(const Reading& reading) override;
    // The summaries held, "offline", and the goodbye; waits a moment for them
    // to be sent.
    void Stop();

    static constexpr int64_t kSummaryEveryMs = 1000;

private:
    struct Receiver {
        bool seen = false;
        int64_t periodStartMs = 0; // steady clock
        LevelSummary summary;
    };

    void Announce(int receiver);
    void SendSummary(int receiver);

    std::string FTopic;
    bool FDiscovery;
    MqttClient FClient;
    // The receivers seen, also read by the client's thread at a connect.
    std::mutex FMutex;
    Receiver FReceivers[2];
};
