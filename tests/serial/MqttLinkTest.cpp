// The MQTT link against a real mosquitto broker of the test's own: the
// readings of the receiver asked arrive as levels at their unix_ms, the
// check is answered by readings and refused without them, and the broker's
// refusal, a broker that is down (and comes back), an unknown host and a
// URL that names no topic each say why.
#include "link/MqttLink.h"
#include "tests/serial/OpenLink.h"
#include "tests/support/MqttBroker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;

// Generous for a loaded machine and the sanitizer build.
constexpr std::chrono::milliseconds kPatience = 30s;

std::string ReadingJson(double level, long long unixMs) {
    return "{\"time_utc\":\"x\",\"unix_ms\":" + std::to_string(unixMs) +
           ",\"receiver\":1,\"level_dbm\":" + std::to_string(level) +
           ",\"smoothed_dbm\":0.0,\"s_meter\":\"S9\",\"tag\":\"\"}";
}

// Publishes one reading per read until a level has come: the link's
// subscription is made at a moment the test does not see.
LinkInput LevelsWhilePublishing(MqttLink& link, const MqttBroker& broker, const std::string& topic,
                                const std::string& payload) {
    return ReadUntil(
        link,
        [&](const LinkInput& input) {
            if (!input.levels.empty())
                return true;
            MqttPublishOnce(broker, topic, payload);
            return false;
        },
        kPatience);
}

TEST(MqttLink, TakesTheLevelsOfItsReceiverAndAnswersTheCheckWithThem) {
    MqttBroker broker;
    ASSERT_TRUE(broker.Start());
    MqttLink link(broker.Url("shack"));
    ASSERT_TRUE(link.Begin()) << link.ErrorText();
    EXPECT_EQ(link.Progress(), OpenState::Connected);
    ASSERT_GE(link.ArrivalDescriptor(), 0);
    link.RequestLevel(1);

    LinkInput input =
        LevelsWhilePublishing(link, broker, "shack/rx1", ReadingJson(-73.5, 1797000000123));
    ASSERT_FALSE(input.levels.empty()) << Refusal(input);
    EXPECT_EQ(input.levels.front(), (LinkLevel{-73.5, 1797000000123}));

    // Readings within the last two seconds answer the check at once.
    MqttPublishOnce(broker, "shack/rx1", ReadingJson(-73.5, 1797000000223));
    link.RequestCheck();
    // Read on until that reading has come too: had it come after the switch
    // below, it would have been taken for receiver 2's.
    input = ReadUntil(
        link,
        [](const LinkInput& in) {
            return in.checkAnswers > 0 && !in.levels.empty() &&
                   in.levels.back().unixMs == 1797000000223;
        },
        kPatience);
    EXPECT_EQ(input.checkAnswers, 1);

    // Receiver 2: its topic only, from the request on.
    link.RequestLevel(2);
    input = ReadUntil(
        link,
        [&](const LinkInput& in) {
            if (!in.levels.empty() && in.levels.back().dbm == -101.0)
                return true;
            MqttPublishOnce(broker, "shack/rx1", ReadingJson(-50, 1797000001000));
            MqttPublishOnce(broker, "shack/rx2", ReadingJson(-101, 1797000001000));
            return false;
        },
        kPatience);
    ASSERT_FALSE(input.levels.empty());
    for (const LinkLevel& level : input.levels)
        EXPECT_EQ(level.dbm, -101.0);

    // A message that is no reading is said to be one, and gives no level.
    link.RequestLevel(1);
    input = ReadUntil(
        link,
        [&](const LinkInput& in) {
            if (in.error != LinkError::None)
                return true;
            MqttPublishOnce(broker, "shack/rx1", "{\"level_dbm\":\"loud\"}");
            return false;
        },
        kPatience);
    EXPECT_EQ(input.error, LinkError::LevelRefused);
    EXPECT_EQ(input.errorText, "A message on shack/rx1 is no reading (no number level_dbm).");
    EXPECT_TRUE(input.levels.empty());
}

TEST(MqttLink, RefusesTheCheckWithoutReadingsSayingWhetherThePublisherIsOffline) {
    MqttBroker broker;
    ASSERT_TRUE(broker.Start());
    struct Case {
        const char* status; // retained on TOPIC/status, if any
        const char* refusal;
    } cases[] = {
        {nullptr, "No reading on quiet/rx1 within two seconds."},
        {"offline", "The publisher of quiet is offline."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        if (c.status) {
            ASSERT_TRUE(MqttPublishOnce(broker, "quiet/status", c.status, true));
        }
        MqttLink link(broker.Url("quiet"));
        ASSERT_TRUE(link.Begin());
        link.RequestLevel(1);
        link.RequestCheck();
        const LinkInput input = ReadUntil(
            link, [](const LinkInput& in) { return !in.checkRefusal.empty(); }, kPatience);
        EXPECT_EQ(input.checkRefusal, c.refusal);
        EXPECT_EQ(input.checkAnswers, 0);
        EXPECT_TRUE(input.levels.empty());
    }
}

TEST(MqttLink, SaysWhyThereIsNoConnection) {
    // The password file lies in the folder of a broker that is not started.
    MqttBroker files;
    const std::string passwords = files.Folder() + "/passwords";
    ASSERT_EQ(std::system(("mosquitto_passwd -c -b " + passwords + " op secret").c_str()), 0);
    MqttBroker lockedWithFile("allow_anonymous false\npassword_file " + passwords + "\n");
    ASSERT_TRUE(lockedWithFile.Start());
    const std::string lockedAt = "127.0.0.1:" + std::to_string(lockedWithFile.Port());

    MqttBroker gone;
    ASSERT_TRUE(gone.Start());
    gone.Stop();
    const std::string goneAt = "127.0.0.1:" + std::to_string(gone.Port());

    struct Case {
        std::string name;
        LinkError code;
        std::string text;
    } cases[] = {
        {"mqtt://op:wrong@" + lockedAt + "/shack", LinkError::NotAllowed,
         "The MQTT broker at " + lockedAt + " refused the user name or password."},
        {"mqtt://" + lockedAt + "/shack", LinkError::NotAllowed,
         "The MQTT broker at " + lockedAt + " refused the user name or password."},
        {"mqtt://" + goneAt + "/shack", LinkError::Refused,
         "Nothing accepts connections at " + goneAt + ": is the MQTT broker running?"},
        // The name service knows that no name under .invalid exists.
        {"mqtt://no-such-host.invalid/shack", LinkError::HostNotFound,
         "The MQTT broker's host name \"no-such-host.invalid\" is not known."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MqttLink link(c.name);
        ASSERT_TRUE(link.Begin());
        const LinkInput input = ReadUntil(
            link, [](const LinkInput& in) { return in.error != LinkError::None; }, kPatience);
        EXPECT_EQ(input.error, c.code);
        EXPECT_EQ(input.errorText, c.text);
    }

    // The right password, and the broker that was down once it is back.
    MqttLink allowed("mqtt://op:secret@" + lockedAt + "/shack");
    ASSERT_TRUE(allowed.Begin());
    allowed.RequestLevel(1);
    const std::string payload = ReadingJson(-80, 1797000000000);
    auto levels = [&](MqttLink& link, const MqttBroker& broker) {
        return ReadUntil(
            link,
            [&](const LinkInput& in) {
                if (!in.levels.empty())
                    return true;
                std::system(("mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.Port()) +
                             " -u op -P secret -t shack/rx1 -m '" + payload + "'")
                                .c_str());
                return false;
            },
            kPatience);
    };
    EXPECT_FALSE(levels(allowed, lockedWithFile).levels.empty());

    MqttLink waiting("mqtt://" + goneAt + "/shack");
    ASSERT_TRUE(waiting.Begin());
    waiting.RequestLevel(1);
    ASSERT_EQ(
        ReadUntil(
            waiting, [](const LinkInput& in) { return in.error != LinkError::None; }, kPatience)
            .error,
        LinkError::Refused);
    ASSERT_TRUE(gone.Start(gone.Port()));
    EXPECT_FALSE(LevelsWhilePublishing(waiting, gone, "shack/rx1", payload).levels.empty());
}

// mqtts checks the broker's certificate against the system's CA
// certificates: one of the test's own is not among them, and a broker that
// speaks no TLS gives no certificate at all.
TEST(MqttLink, SaysWhyATlsConnectionFails) {
    MqttBroker files;
    const std::string cert = files.Folder() + "/cert.pem";
    const std::string key = files.Folder() + "/key.pem";
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                           " -keyout " +
                           key + " -out " + cert + " 2>/dev/null")
                              .c_str()),
              0);
    MqttBroker tls("allow_anonymous true\ncertfile " + cert + "\nkeyfile " + key + "\n");
    ASSERT_TRUE(tls.Start());
    MqttBroker plain;
    ASSERT_TRUE(plain.Start());

    for (const MqttBroker* broker : {&tls, &plain}) {
        const std::string at = "127.0.0.1:" + std::to_string(broker->Port());
        SCOPED_TRACE(at);
        MqttLink link("mqtts://" + at + "/shack");
        ASSERT_TRUE(link.Begin());
        const LinkInput input = ReadUntil(
            link, [](const LinkInput& in) { return in.error != LinkError::None; }, kPatience);
        EXPECT_EQ(input.error, LinkError::Network);
        EXPECT_EQ(input.errorText,
                  "The TLS connection to the MQTT broker at " + at +
                      " failed: its certificate is not trusted or does not name 127.0.0.1, or it "
                      "speaks no TLS on that port.");
    }
}

TEST(MqttLink, RefusesAUrlItCannotUse) {
    MqttLink link("mqtt://127.0.0.1:1883/");
    EXPECT_FALSE(link.Begin());
    EXPECT_EQ(link.Error(), LinkError::BadName);
    EXPECT_EQ(
        link.ErrorText(),
        "The MQTT URL names no topic. The form is mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC.");
    EXPECT_FALSE(link.IsOpen());
}

} // namespace
