// A connection to an MQTT broker through libmosquitto, kept up by a thread of
// its own: begun without waiting, tried again about once a second while the
// broker is away, and left without waiting long for a broker that does not
// answer. Used by the link that reads readings and by the publisher.
#pragma once

#include "link/CatLink.h"
#include "link/MqttUrl.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class MqttClient {
public:
    struct Message {
        std::string topic;
        std::string payload;
        bool retain = false;
    };
    // Called on the client's thread, one at a time, never after Stop.
    struct Handlers {
        // The broker took the connection (at the start or again).
        std::function<void()> connected;
        // A message of a subscribed topic.
        std::function<void(const std::string& topic, const std::string& payload)> message;
        // The broker answered a subscription.
        std::function<void()> subscribed;
        // Why there is no connection, once per cause until one is made.
        std::function<void(LinkError code, const std::string& text)> trouble;
    };

    // will: what the broker publishes for us when we go without a goodbye.
    MqttClient(MqttUrl url, Handlers handlers, std::optional<Message> will = std::nullopt);
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Starts the thread; the connection follows.
    void Start();
    // QoS 0. False when there is no connection: the message is dropped, so
    // that nothing piles up while the broker is away.
    bool Publish(const Message& message);
    // Kept across reconnects: subscribed again on every connection.
    void Subscribe(const std::string& topic);
    void Unsubscribe(const std::string& topic);
    // Publishes last when connected, leaves the broker, and waits up to wait
    // for the thread to send it; without a connection it waits for nothing,
    // and a thread still busy (a slow name service) ends by itself later.
    // No handler is called after Stop.
    void Stop(const std::optional<Message>& last = std::nullopt,
              std::chrono::milliseconds wait = std::chrono::milliseconds{0});

    static constexpr std::chrono::milliseconds kRetryEvery{1000};
    static constexpr std::chrono::milliseconds kStopWait{2000};
    static constexpr int kKeepAliveSeconds = 10;

    struct Shared;

private:
    std::shared_ptr<Shared> FShared;
};
