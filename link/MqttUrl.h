// Where readings go to or come from over MQTT: the URL form mosquitto_pub -L
// takes, mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC, and mqtts:// for TLS.
#pragma once

#include <optional>
#include <string>

inline constexpr unsigned kMqttDefaultPort = 1883;
inline constexpr unsigned kMqttsDefaultPort = 8883;
// Where the password comes from when the URL gives none, so that it need not
// stand on a command line.
inline constexpr char kMqttPasswordVariable[] = "VORRIM_ROZI_MQTT_PASSWORD";

struct MqttUrl {
    bool tls = false;     // mqtts: the broker's certificate checked against the
                          // system's CA certificates
    std::string user;     // empty: none
    std::optional<std::string> password;
    std::string host;     // a name or address, without brackets
    unsigned port = 0;    // 1 to 65535
    std::string topic;    // the readings' base topic: TOPIC/rx1, TOPIC/status
    std::string problem;  // why the text is no usable URL, as a sentence;
                          // empty when it is one
};

// The URL in text; environmentPassword is taken when the URL names a user
// but gives no password. The topic must be one topic, without the wildcards
// + and #: readings are published to it and read from it by name.
MqttUrl ParseMqttUrl(const std::string& text,
                     const std::optional<std::string>& environmentPassword);

// The password the environment gives, if any.
std::optional<std::string> MqttEnvironmentPassword();

// "HOST:PORT", with an IPv6 address in brackets, for sentences.
std::string MqttBrokerLabel(const MqttUrl& url);
