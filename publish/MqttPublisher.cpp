/*
 * Sends each reading to an MQTT client as it arrives, and keeps a per-receiver summary under
 * FMutex that is published, retained, once kSummaryEveryMs have passed since its period began. The
 * first reading from a receiver marks it seen and sends its discovery config. The client's connect
 * handler republishes "online" and announces the seen receivers again. Stop flushes both summaries
 * and then stops the client with "offline".
 */
#include "publish/MqttPublisher.h"

namespace {

MqttClient::Message Status(const std::string& topic, const char* state) {
    return {topic + "/status", state, true};
}

} // namespace

MqttPublisher::MqttPublisher(const MqttUrl& url, bool discovery, TroubleHandler trouble)
    : FTopic(url.topic),
      FDiscovery(discovery),
      FClient(url,
              MqttClient::Handlers{
                  [this] {
                      // A broker that restarted may have lost what was retained.
                      FClient.Publish(Status(FTopic, "online"));
                      // LevelRead marks receivers seen on another thread, so the flags are read
                      // under the lock.
                      std::lock_guard<std::mutex> lock(FMutex);
                      for (int receiver : {1, 2}) {
                          if (FReceivers[receiver - 1].seen)
                              Announce(receiver);
                      }
                  },
                  nullptr, nullptr,
                  [trouble = std::move(trouble)](LinkError, const std::string& text) {
                      // The handler may be empty; the LinkError code is dropped and only the text
                      // is passed on.
                      if (trouble)
                          trouble(text);
                  }},
              Status(url.topic, "offline")) {}

MqttPublisher::~MqttPublisher() {
    // After an explicit Stop this runs again, but the summaries are already reset, so no summary
    // goes out twice.
    Stop();
}

void MqttPublisher::Start() {
    FClient.Start();
}

void MqttPublisher::Announce(int receiver) {
    if (FDiscovery)
        FClient.Publish({DiscoveryTopic(FTopic, receiver), DiscoveryJson(FTopic, receiver), true});
}

void MqttPublisher::SendSummary(int receiver) {
    Receiver& r = FReceivers[receiver - 1];
    // An empty period publishes nothing, so the retained summary keeps its last value.
    if (r.summary.count > 0)
        FClient.Publish(
            {ReadingTopic(FTopic, receiver) + "/summary", SummaryJson(r.summary), true});
    r.summary = LevelSummary{};
}

void MqttPublisher::LevelRead(const Reading& reading) {
    // Any receiver number other than 2 counts as receiver 1.
    const int receiver = reading.receiver == 2 ? 2 : 1;
    FClient.Publish({ReadingTopic(FTopic, receiver), ReadingJson(reading), false});

    std::lock_guard<std::mutex> lock(FMutex);
    Receiver& r = FReceivers[receiver - 1];
    if (!r.seen) {
        r.seen = true;
        r.periodStartMs = reading.steadyMs;
        Announce(receiver);
    } else if (reading.steadyMs - r.periodStartMs >= kSummaryEveryMs) {
        SendSummary(receiver);
        r.periodStartMs = reading.steadyMs;
    }
    r.summary.Add(reading);
}

void MqttPublisher::Stop() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        for (int receiver : {1, 2})
            SendSummary(receiver);
    }
    FClient.Stop(Status(FTopic, "offline"), MqttClient::kStopWait);
}
