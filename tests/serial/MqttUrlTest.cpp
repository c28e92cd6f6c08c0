// The MQTT URL of --mqtt and of the mqtt:// port name: what each form gives
// (host, port, TLS, user, password, topic), where the password comes from
// when the URL has none, and the sentence for each form that cannot work.
#include "link/MqttUrl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::optional<std::string> kNoPassword;

TEST(MqttUrl, ReadsEachForm) {
    struct Case {
        std::string text;
        std::optional<std::string> environment; // VORRIM_ROZI_MQTT_PASSWORD
        bool tls;
        std::string user;
        std::optional<std::string> password;
        std::string host;
        unsigned port;
        std::string topic;
        std::string label;
    } cases[] = {
        {"mqtt://localhost/shack", kNoPassword, false, "", kNoPassword, "localhost", 1883, "shack",
         "localhost:1883"},
        {"mqtts://broker.example.org/club/rx", kNoPassword, true, "", kNoPassword,
         "broker.example.org", 8883, "club/rx", "broker.example.org:8883"},
        {"mqtt://127.0.0.1:1884/shack", kNoPassword, false, "", kNoPassword, "127.0.0.1", 1884,
         "shack", "127.0.0.1:1884"},
        {"mqtts://op:secret@10.0.0.2:8884/shack", kNoPassword, true, "op", "secret", "10.0.0.2",
         8884, "shack", "10.0.0.2:8884"},
        // A password may hold "@" and ":": the user part ends at the last "@".
        {"mqtt://op:p@ss:w@host/shack", kNoPassword, false, "op", "p@ss:w", "host", 1883, "shack",
         "host:1883"},
        // A user without a password takes the environment's ...
        {"mqtt://op@host/shack", "fromenv", false, "op", "fromenv", "host", 1883, "shack",
         "host:1883"},
        {"mqtt://op@host/shack", kNoPassword, false, "op", kNoPassword, "host", 1883, "shack",
         "host:1883"},
        // ... but one the URL gives, even an empty one, wins.
        {"mqtt://op:inurl@host/shack", "fromenv", false, "op", "inurl", "host", 1883, "shack",
         "host:1883"},
        {"mqtt://op:@host/shack", "fromenv", false, "op", "", "host", 1883, "shack", "host:1883"},
        // Without a user the broker would not take a password.
        {"mqtt://host/shack", "fromenv", false, "", kNoPassword, "host", 1883, "shack",
         "host:1883"},
        {"mqtt://[::1]/shack", kNoPassword, false, "", kNoPassword, "::1", 1883, "shack",
         "[::1]:1883"},
        {"mqtts://[fe80::1]:9000/a/b/c", kNoPassword, true, "", kNoPassword, "fe80::1", 9000,
         "a/b/c", "[fe80::1]:9000"},
        // A slash at the end names the same topic: TOPIC/rx1, not TOPIC//rx1.
        {"mqtt://host/shack/", kNoPassword, false, "", kNoPassword, "host", 1883, "shack",
         "host:1883"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MqttUrl url = ParseMqttUrl(c.text, c.environment);
        EXPECT_EQ(url.problem, "");
        EXPECT_EQ(url.tls, c.tls);
        EXPECT_EQ(url.user, c.user);
        EXPECT_EQ(url.password, c.password);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.topic, c.topic);
        EXPECT_EQ(MqttBrokerLabel(url), c.label);
    }
}

TEST(MqttUrl, SaysWhyAFormCannotWork) {
    const std::string form = " The form is mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC.";
    struct Case {
        std::string text;
        std::string problem;
    } cases[] = {
        {"tcp://host/shack", "\"tcp://host/shack\" is no MQTT URL." + form},
        {"MQTT://host/shack", "\"MQTT://host/shack\" is no MQTT URL." + form},
        {"mqtt://host", "The MQTT URL names no topic." + form},
        {"mqtt://host/", "The MQTT URL names no topic." + form},
        {"mqtt://host//", "The MQTT URL names no topic." + form},
        {"mqtt:///shack", "The MQTT URL names no broker host." + form},
        {"mqtt://op:pw@/shack", "The MQTT URL names no broker host." + form},
        {"mqtt://:pw@host/shack", "The MQTT URL gives a password but no user name."},
        {"mqtt://host/shack/+",
         "The topic \"shack/+\" holds a wildcard (+ or #): readings go to and come from one "
         "topic named in full."},
        {"mqtt://host/#",
         "The topic \"#\" holds a wildcard (+ or #): readings go to and come from one topic "
         "named in full."},
        {"mqtt://host:0/shack", "The MQTT URL's port \"0\" is not 1 to 65535."},
        {"mqtt://host:65536/shack", "The MQTT URL's port \"65536\" is not 1 to 65535."},
        {"mqtt://host:18x3/shack", "The MQTT URL's port \"18x3\" is not 1 to 65535."},
        {"mqtt://host:-1/shack", "The MQTT URL's port \"-1\" is not 1 to 65535."},
        {"mqtt://host:/shack", "The MQTT URL's port is empty."},
        {"mqtt://[::1]:/shack", "The MQTT URL's port is empty."},
        {"mqtt://::1/shack", "An IPv6 address goes in brackets: mqtt://[::1]/TOPIC."},
        {"mqtt://[::1/shack", "The MQTT URL's IPv6 address has no closing \"]\"."},
        {"mqtt://[::1]1883/shack", "The MQTT URL has \"1883\" after its IPv6 address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMqttUrl(c.text, "fromenv").problem, c.problem);
    }
}

} // namespace
