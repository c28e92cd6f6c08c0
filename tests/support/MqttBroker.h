#pragma once

#include <string>

// A mosquitto broker of the test's own: its configuration in a temporary
// folder, listening on a free loopback port, never the system's service.
// Stopped (and its folder removed) with the object.
class MqttBroker {
public:
    // configLines: more of mosquitto.conf, e.g. a password file.
    explicit MqttBroker(std::string configLines = {});
    ~MqttBroker();
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    // Starts the broker, on port if given (again after Stop), else on a free
    // one; true once it listens.
    bool Start(unsigned port = 0);
    // SIGTERM, and waits for its end.
    void Stop();

    unsigned Port() const { return FPort; }
    const std::string& Folder() const { return FFolder; }
    // mqtt://127.0.0.1:PORT/topic
    std::string Url(const std::string& topic) const;

private:
    std::string FConfigLines;
    std::string FFolder;
    unsigned FPort = 0;
    int FPid = -1;
};

// Runs mosquitto_pub against the broker: one message, retained if asked.
bool MqttPublishOnce(const MqttBroker& broker, const std::string& topic,
                     const std::string& payload, bool retain = false);
