// vorrim-rozi: an analog S-meter for a software-defined radio, read over the
// console program's CAT interface.
#include "core/ReceiverSlot.h"
#include "publish/MqttPublisher.h"
#include "ui/history/History.h"
#include "ui/meter/CommandLine.h"
#include "ui/meter/PlatformChoice.h"
#include "ui/meter/RecordingMenu.h"
#include "ui/meter/SignalCloser.h"
#include "ui/meter/UnitSmeter.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    // A write to a pipe nobody reads any more (stderr piped into a pager that
    // was quit, --help into head) fails with EPIPE and is dropped; by default
    // it would end the program before its box, and before the close's save.
    std::signal(SIGPIPE, SIG_IGN);

    // --help, --version and unknown arguments end here, without a display.
    if (const std::optional<int> status = EndBeforeStart(argc, argv))
        return *status;
    // Read before Qt takes its own options out of the arguments.
    const CommandLineChoice choice = ReadCommandLine(argc, argv);

    // On X the window is placed, dragged and kept on top; a Wayland desktop
    // with XWayland runs it there too, unless the user chose a platform.
    const std::string platform =
        ChosenPlatform(qEnvironmentVariable("DISPLAY").toStdString(),
                       qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
    if (!platform.empty())
        qputenv("QT_QPA_PLATFORM", platform.c_str());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorrim-Rozi"));
    QApplication::setDesktopFileName(QStringLiteral("vorrim-rozi"));

    // Without a folder for the slot markers every copy shows receiver 1.
    const std::string slotFolder = ReceiverSlotFolder();
    if (slotFolder.empty())
        std::fprintf(stderr,
                     "vorrim-rozi: no private folder for the receiver slots (/run/user/%u or "
                     "~/.cache/vorrim-rozi): this copy shows receiver 1, and copies are not "
                     "limited to two\n",
                     static_cast<unsigned>(geteuid()));
    // The meter window makes its Setup dialog itself.
    TFormSmeter meter(slotFolder);

    // An end requested before the loop (a third copy, a settings file
    // missing, unusable or too short) ends the program here, before any timer
    // can tick, and is a failure.
    if (!meter.Run())
        return 1;

    // A logout or Ctrl+C closes the meter as its close button does, also
    // while a box of the start (a recording that cannot begin) waits.
    SignalCloser closer;
    QObject::connect(&closer, &SignalCloser::CloseRequested, &meter,
                     [&meter] { meter.AntButtonCloseClick(); });

    // Before the first reading, as the recording.
    std::unique_ptr<MqttPublisher> publisher;
    if (choice.mqtt) {
        publisher = std::make_unique<MqttPublisher>(
            *choice.mqtt, choice.mqttDiscovery, [](const std::string& text) {
                std::fprintf(stderr, "vorrim-rozi: MQTT: %s\n", text.c_str());
            });
        publisher->Start();
        meter.Readings().Add(publisher.get());
    }
    // The window has closed: the publisher says goodbye before the end.
    auto endPublishing = [&] {
        if (!publisher)
            return;
        meter.Readings().Remove(publisher.get());
        publisher->Stop();
    };

    if (choice.history)
        meter.History->Show();
    // Before the first reading: the automatic start polls from the loop on.
    if (!choice.record.empty())
        meter.Recording->Start(choice.record);
    // Closed while the box was open: the close has saved, and its end has
    // left the box's loop; the program's loop would have nothing to end it.
    if (meter.Terminated()) {
        endPublishing();
        return 0;
    }
    const int status = app.exec();
    endPublishing();
    return status;
}
