// The needle's repaint in the real meter window: SetLevel to the screen, on
// the platform Qt is given (offscreen by default; set QT_QPA_PLATFORM=xcb and
// DISPLAY to include the flush to an X server). Levels walk the scale in small
// steps, as a live signal moves the needle, or jump across it.
#include "core/ReceiverSlot.h"
#include "ui/meter/UnitSmeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

TFormSmeter* gMeter = nullptr;

void BM_NeedleRepaint(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    int level = -127;
    int direction = 1;
    for (auto _ : state) {
        level += direction * step;
        if (level > -13 || level < -127) {
            direction = -direction;
            level += 2 * direction * step;
        }
        gMeter->SetLevel(level);
    }
}
// 1 dB a reading (a slow signal), 6 dB (an S unit), 60 dB (a strong station).
BENCHMARK(BM_NeedleRepaint)->Arg(1)->Arg(6)->Arg(60);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    QApplication app(argc, argv);
    QFile settings(folder.filePath(QStringLiteral("ConfigVorrim-Rozi.txt")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("ComCat1=COM11;\r\nColorBackground=0;\r\nSmeterTop=20;\r\nSmeterLeft=20;\r\n"
                   "TimerInterval=20;\r\nAvgOn=0;\r\nAvgType=1;\r\nAutoSynch=0;\r\n");
    settings.close();
    QDir::setCurrent(folder.path());

    auto meter = std::make_unique<TFormSmeter>(folder.path().toStdString());
    if (!meter->Run())
        return 1;
    QApplication::processEvents();
    gMeter = meter.get();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gMeter = nullptr;
    return 0;
}
