// vorrim-rozi-log: the meter's readings as CSV rows, with no display, for a
// machine beside the radio that runs for days.
#include "logger/HeadlessMeter.h"
#include "logger/LoggerOptions.h"
#include "logger/LoggerOutput.h"
#include "logger/LoggerSignals.h"
#include "publish/MqttPublisher.h"

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

void Print(std::FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

// Polls and writes until the end; the status.
int Log(THeadlessMeter& meter, const LoggerOptions& options) {
    meter.Configure(options);
    LoggerOutput output(options.out);
    meter.Readings().Add(&output);
    std::unique_ptr<MqttPublisher> publisher;
    if (options.mqtt) {
        publisher = std::make_unique<MqttPublisher>(
            *options.mqtt, options.mqttDiscovery,
            [](const std::string& text) { WriteLoggerError("MQTT: " + text); });
        publisher->Start();
        meter.Readings().Add(publisher.get());
    }
    int status = meter.Run(StopRequested(), options.seconds, [&output] {
        if (TakeReopenRequest())
            output.Reopen();
        return output.Tick();
    });
    meter.Readings().Remove(&output);
    if (publisher) {
        meter.Readings().Remove(publisher.get());
        publisher->Stop();
    }
    output.Stop();
    // A reader that has gone (head has its rows) ends a filter as it wants.
    if (output.ReaderGone())
        return 0;
    return output.Failed() ? 1 : status;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that has gone (a pipe into head) is a write that fails, seen
    // by the output, not a death by SIGPIPE before the port is closed.
    std::signal(SIGPIPE, SIG_IGN);

    THeadlessMeter meter;
    const LoggerChoice choice =
        ReadLoggerOptions(argc, argv, meter.FMinInterval, meter.FMaxInterval);
    const std::string usage = LoggerUsage(meter.FMinInterval, meter.FMaxInterval);
    switch (choice.action) {
    case LoggerAction::Help:
        Print(stdout, usage);
        return 0;
    case LoggerAction::Version:
        Print(stdout, "vorrim-rozi-log " VR_PACKAGE_VERSION "\n");
        return 0;
    case LoggerAction::Refuse:
        Print(stderr, "vorrim-rozi-log: " + choice.refusal + "\n\n" + usage);
        return 2;
    case LoggerAction::Run:
        break;
    }
    InstallLoggerSignals(!choice.options.out.empty());
    const int status = Log(meter, choice.options);
    // The port is closed; what is left of the end does not wait on anything.
    CancelGiveUp();
    return status;
}
