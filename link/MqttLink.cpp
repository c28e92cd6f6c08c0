/*
 * Turns readings published to an MQTT broker into link input: Begin parses the URL and starts an
 * MqttClient subscribed to TOPIC/status and the receiver's level topic, the client's thread passes
 * messages to Message, which queues levels and errors in FInput, and the meter's thread collects
 * them with Read. The check state is shared by both threads under FCheckMutex.
 */
#include "link/MqttLink.h"

#include "link/FlatJson.h"

#include <cmath>

MqttLink::MqttLink(std::string name) : CatLink(std::move(name)) {}

MqttLink::~MqttLink() {
    Close();
}

std::string MqttLink::LevelTopic(int receiver) const {
    // Receiver 2 reads TOPIC/rx2 and every other value TOPIC/rx1: topic shack with receiver 2
    // gives shack/rx2.
    return FUrl.topic + (receiver == 2 ? "/rx2" : "/rx1");
}

bool MqttLink::Begin() {
    // A second Begin stops and drops the running client before making a new one.
    Close();
    ClearError();
    FUrl = ParseMqttUrl(Name(), MqttEnvironmentPassword());
    if (!FUrl.problem.empty()) {
        Fail(LinkError::BadName, FUrl.problem);
        return false;
    }
    FInput.Clear();
    FConnected = false;
    FSubscribed = false;
    {
        std::lock_guard<std::mutex> lock(FCheckMutex);
        FCheckAsked.reset();
        FLastReading.reset();
        FPublisherOffline = false;
    }
    MqttClient::Handlers handlers;
    // The handlers capture this; Close, also run by the destructor, stops the client, after which
    // no handler runs.
    handlers.connected = [this] {
        FConnected = true;
        FSubscribed = false;
    };
    handlers.subscribed = [this] { FSubscribed = true; };
    handlers.message = [this](const std::string& topic, const std::string& payload) {
        Message(topic, payload);
    };
    handlers.trouble = [this](LinkError code, const std::string& text) {
        FConnected = false;
        FSubscribed = false;
        FInput.AddError(code, text);
    };
    FClient = std::make_unique<MqttClient>(FUrl, std::move(handlers));
    // Topics are added before Start, so the first connection subscribes to both.
    FClient->Subscribe(FUrl.topic + "/status");
    FClient->Subscribe(LevelTopic(FReceiver));
    FClient->Start();
    return true;
}

// The client connects by itself and again after every loss: the link is
// open from the start, and what keeps it from the broker comes as input.
OpenState MqttLink::Progress() {
    return FClient ? OpenState::Connected : OpenState::Failed;
}

void MqttLink::Close() {
    if (!FClient)
        return;
    FClient->Stop();
    FClient.reset();
}

void MqttLink::RequestLevel(int receiver) {
    // exchange gives the receiver read until now, whose topic is dropped for the new one;
    // FSubscribed stays false until the new topic's SUBACK or first message.
    const int previous = FReceiver.exchange(receiver);
    if (previous == receiver || !FClient)
        return;
    FSubscribed = false;
    FClient->Unsubscribe(LevelTopic(previous));
    FClient->Subscribe(LevelTopic(receiver));
}

void MqttLink::RequestCheck() {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(FCheckMutex);
    FCheckAsked = now;
    // A reading 1.5 s before the request answers it at once; one 2.5 s before leaves the check
    // pending for the next message or Read's timeout.
    if (FSubscribed && FLastReading && now - *FLastReading <= kCheckWithin)
        CheckAnswered();
}

void MqttLink::CheckAnswered() {
    FCheckAsked.reset();
    FInput.AddCheckAnswer();
}

void MqttLink::Message(const std::string& topic, const std::string& payload) {
    if (topic == FUrl.topic + "/status") {
        std::lock_guard<std::mutex> lock(FCheckMutex);
        FPublisherOffline = payload == "offline";
        return;
    }
    // Messages still arriving on a topic left by a receiver change are dropped here.
    if (topic != LevelTopic(FReceiver))
        return;
    const std::optional<double> level = JsonNumberField(payload, "level_dbm");
    if (!level || !std::isfinite(*level)) {
        FInput.AddError(LinkError::LevelRefused,
                        "A message on " + topic + " is no reading (no number level_dbm).");
        return;
    }
    const std::optional<double> unixMs = JsonNumberField(payload, "unix_ms");
    LinkLevel reading;
    reading.dbm = *level;
    // A reading without a finite unix_ms is stamped with LinkClockMs at arrival.
    reading.unixMs = unixMs && std::isfinite(*unixMs) ? static_cast<int64_t>(*unixMs)
                                                      : LinkClockMs();
    FInput.AddLevel(reading);
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(FCheckMutex);
    FLastReading = now;
    FPublisherOffline = false;
    // A message on our topic proves the subscription, also before its SUBACK
    // is seen.
    FSubscribed = true;
    if (FCheckAsked)
        CheckAnswered();
}

void MqttLink::Read(LinkInput& input) {
    {
        std::lock_guard<std::mutex> lock(FCheckMutex);
        if (FCheckAsked && Clock::now() - *FCheckAsked > kCheckWithin) {
            FCheckAsked.reset();
            const std::string topic = LevelTopic(FReceiver);
            // The refusal names the first missing piece: the broker, then the publisher, otherwise
            // the readings.
            if (!FConnected)
                FInput.AddCheckRefusal("No connection to the MQTT broker at " +
                                       MqttBrokerLabel(FUrl) + ".");
            else if (FPublisherOffline)
                FInput.AddCheckRefusal("The publisher of " + FUrl.topic + " is offline.");
            else
                FInput.AddCheckRefusal("No reading on " + topic + " within two seconds.");
        }
    }
    FInput.TakeInto(input);
}
