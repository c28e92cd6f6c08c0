#pragma once

#include "link/CatLink.h"
#include "link/MqttClient.h"
#include "link/PushedInput.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

// Readings another meter or logger publishes to an MQTT broker
// ("mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC", "mqtts://..."): the link
// subscribes to TOPIC/rxN for the receiver asked and hands over each
// message's level_dbm, at its unix_ms, as it arrives; the meter's own
// calibration and smoothing follow as for any console. The client keeps the
// connection up by itself, so the link opens at once and stays open; what
// goes wrong comes as the input's error. A publisher that goes offline or
// stops sends no levels, and the needle rests as for a silent console.
//
// The check is answered by a reading within kCheckWithin of the request (or
// just before it) while subscribed; none in that time is the check's
// refusal, saying whether the broker or the publisher is missing.
class MqttLink : public CatLink {
public:
    explicit MqttLink(std::string name);
    ~MqttLink() override;

    bool Begin() override;
    OpenState Progress() override;
    void Close() override;
    bool IsOpen() const override { return FClient != nullptr; }
    void RequestLevel(int receiver) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;
    bool Lost() override { return false; }
    int ArrivalDescriptor() const override { return FInput.Descriptor(); }

    static constexpr std::chrono::milliseconds kCheckWithin{2000};

private:
    using Clock = std::chrono::steady_clock;

    std::string LevelTopic(int receiver) const;
    // On the client's thread.
    void Message(const std::string& topic, const std::string& payload);
    // Under FCheckMutex.
    void CheckAnswered();

    MqttUrl FUrl;
    std::unique_ptr<MqttClient> FClient;
    PushedInput FInput;
    std::atomic<int> FReceiver{1};
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FSubscribed{false};

    // The check, between the meter's and the client's thread.
    std::mutex FCheckMutex;
    std::optional<Clock::time_point> FCheckAsked;
    std::optional<Clock::time_point> FLastReading;
    bool FPublisherOffline = false;
};
