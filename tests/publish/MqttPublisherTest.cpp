// The publisher against a real mosquitto broker of the test's own, watched by
// a subscriber to every topic: each reading on TOPIC/rxN as it comes, the
// summary of each second and "online" retained, "offline" and the last
// summary at the end, Home Assistant's config retained unless switched off;
// readings made while the broker is away are dropped, and a broker that
// comes back gets "online" again.
#include "publish/MqttPublisher.h"
#include "tests/support/MqttBroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous for a loaded machine and the sanitizer build.
constexpr std::chrono::seconds kPatience{30};

struct Seen {
    std::string topic;
    std::string payload;
    bool operator==(const Seen& other) const {
        return topic == other.topic && payload == other.payload;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.topic << " " << seen.payload;
}

// Every message of every topic the broker passes on, in order.
class Subscriber {
public:
    explicit Subscriber(const MqttBroker& broker) {
        MqttClient::Handlers handlers;
        handlers.subscribed = [this] {
            std::lock_guard<std::mutex> lock(FMutex);
            FSubscribed = true;
            FChanged.notify_all();
        };
        handlers.message = [this](const std::string& topic, const std::string& payload) {
            std::lock_guard<std::mutex> lock(FMutex);
            FSeen.push_back({topic, payload});
            FChanged.notify_all();
        };
        FClient = std::make_unique<MqttClient>(ParseMqttUrl(broker.Url("x"), std::nullopt),
                                               std::move(handlers));
        FClient->Subscribe("#");
        FClient->Start();
    }

    bool WaitSubscribed() {
        std::unique_lock<std::mutex> lock(FMutex);
        return FChanged.wait_for(lock, kPatience, [this] { return FSubscribed; });
    }

    // Waits until a message equal to seen has come; all that came so far.
    std::vector<Seen> WaitFor(const Seen& seen) {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait_for(lock, kPatience, [&] {
            return std::find(FSeen.begin(), FSeen.end(), seen) != FSeen.end();
        });
        return FSeen;
    }

    std::vector<Seen> On(const std::string& topic) {
        std::lock_guard<std::mutex> lock(FMutex);
        std::vector<Seen> on;
        for (const Seen& s : FSeen)
            if (s.topic == topic)
                on.push_back(s);
        return on;
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FSubscribed = false;
    std::vector<Seen> FSeen;
    std::unique_ptr<MqttClient> FClient;
};

Reading MakeReading(int64_t steadyMs, double level, int receiver = 1) {
    Reading r;
    r.unixMs = 1797000000000 + steadyMs;
    r.steadyMs = steadyMs;
    r.receiver = receiver;
    r.level = level;
    r.smoothed = level;
    return r;
}

MqttUrl UrlOf(const MqttBroker& broker, const std::string& topic) {
    return ParseMqttUrl(broker.Url(topic), std::nullopt);
}

TEST(MqttPublisher, PublishesEachReadingTheSecondsSummariesAndItsStatus) {
    struct Case {
        bool discovery;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discovery ? "discovery on" : "discovery off");
        MqttBroker broker;
        ASSERT_TRUE(broker.Start());
        Subscriber watcher(broker);
        ASSERT_TRUE(watcher.WaitSubscribed());

        MqttPublisher publisher(UrlOf(broker, "shack"), c.discovery, nullptr);
        publisher.Start();
        watcher.WaitFor({"shack/status", "online"});

        // Eleven readings 100 ms apart on the steady clock: the eleventh
        // closes the first second, whose summary holds the ten before it.
        std::vector<Reading> readings;
        for (int i = 0; i <= 10; ++i)
            readings.push_back(MakeReading(i * 100, -80 + i));
        for (const Reading& r : readings)
            publisher.LevelRead(r);
        const Seen firstSummary{"shack/rx1/summary", [&] {
                                    LevelSummary s;
                                    for (int i = 0; i < 10; ++i)
                                        s.Add(readings[i]);
                                    return SummaryJson(s);
                                }()};
        LevelSummary last;
        last.Add(readings[10]);
        const Seen lastSummary{"shack/rx1/summary", SummaryJson(last)};

        publisher.Stop();
        const std::vector<Seen> seen = watcher.WaitFor({"shack/status", "offline"});

        std::vector<Seen> expectedReadings;
        for (const Reading& r : readings)
            expectedReadings.push_back({"shack/rx1", ReadingJson(r)});
        EXPECT_EQ(watcher.On("shack/rx1"), expectedReadings);
        EXPECT_EQ(watcher.On("shack/rx1/summary"), (std::vector<Seen>{firstSummary, lastSummary}));
        EXPECT_EQ(watcher.On("shack/status"),
                  (std::vector<Seen>{{"shack/status", "online"}, {"shack/status", "offline"}}));
        const std::string config = DiscoveryTopic("shack", 1);
        EXPECT_EQ(watcher.On(config).size(), c.discovery ? 1u : 0u);
        EXPECT_TRUE(watcher.On(DiscoveryTopic("shack", 2)).empty());
        EXPECT_TRUE(watcher.On("shack/rx2").empty());

        // A subscriber that comes later gets what was retained: the status,
        // the last summary and the config, but no reading.
        Subscriber late(broker);
        ASSERT_TRUE(late.WaitSubscribed());
        late.WaitFor(lastSummary);
        late.WaitFor({"shack/status", "offline"});
        if (c.discovery)
            late.WaitFor({config, DiscoveryJson("shack", 1)});
        EXPECT_EQ(late.On("shack/rx1/summary"), (std::vector<Seen>{lastSummary}));
        EXPECT_EQ(late.On("shack/status"), (std::vector<Seen>{{"shack/status", "offline"}}));
        EXPECT_EQ(late.On(config).size(), c.discovery ? 1u : 0u);
        EXPECT_TRUE(late.On("shack/rx1").empty());
    }
}

TEST(MqttPublisher, DropsReadingsWhileTheBrokerIsAwayAndComesBackByItself) {
    MqttBroker broker;
    ASSERT_TRUE(broker.Start());
    const unsigned port = broker.Port();
    broker.Stop();

    std::mutex troubleMutex;
    std::vector<std::string> troubles;
    MqttPublisher publisher(UrlOf(broker, "shack"), true, [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(troubleMutex);
        troubles.push_back(text);
    });
    publisher.Start();
    for (int i = 0; i < 5; ++i)
        publisher.LevelRead(MakeReading(i * 10, -90));
    // The broker comes back only once the publisher has found it away: on a
    // busy machine its thread may not have tried yet.
    const auto tried = [&] {
        std::lock_guard<std::mutex> lock(troubleMutex);
        return !troubles.empty();
    };
    for (int waited = 0; !tried() && waited < 3000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    ASSERT_TRUE(broker.Start(port));
    Subscriber watcher(broker);
    ASSERT_TRUE(watcher.WaitSubscribed());
    // Tried again about once a second: "online" comes without our help.
    watcher.WaitFor({"shack/status", "online"});
    const Reading after = MakeReading(60, -70);
    publisher.LevelRead(after);
    watcher.WaitFor({"shack/rx1", ReadingJson(after)});
    EXPECT_EQ(watcher.On("shack/rx1"), (std::vector<Seen>{{"shack/rx1", ReadingJson(after)}}));
    {
        std::lock_guard<std::mutex> lock(troubleMutex);
        ASSERT_FALSE(troubles.empty());
        EXPECT_EQ(troubles.front(), "Nothing accepts connections at 127.0.0.1:" +
                                        std::to_string(port) + ": is the MQTT broker running?");
    }

    // The broker restarts (and forgets what it held): "online" and the
    // config are said again, and readings flow again.
    broker.Stop();
    ASSERT_TRUE(broker.Start(port));
    Subscriber again(broker);
    ASSERT_TRUE(again.WaitSubscribed());
    again.WaitFor({"shack/status", "online"});
    again.WaitFor({DiscoveryTopic("shack", 1), DiscoveryJson("shack", 1)});
    const Reading back = MakeReading(2000, -60);
    publisher.LevelRead(back);
    again.WaitFor({"shack/rx1", ReadingJson(back)});
    EXPECT_EQ(again.On("shack/rx1"), (std::vector<Seen>{{"shack/rx1", ReadingJson(back)}}));
}

// Stopped while its thread still tries to connect: the thread outlives the
// publisher and must touch nothing of it (the sanitizer build sees it).
TEST(MqttPublisher, StopsWhileTheBrokerIsAway) {
    MqttBroker broker;
    ASSERT_TRUE(broker.Start());
    const MqttUrl url = UrlOf(broker, "shack");
    broker.Stop();
    MqttPublisher publisher(url, true, nullptr);
    publisher.Start();
    publisher.LevelRead(MakeReading(0, -73));
    publisher.Stop();
    publisher.LevelRead(MakeReading(10, -73));
}

} // namespace
