// Draws every picture of the program into the folder given on the command line:
//   vorrim-rozi-artgen <folder>
// Each picture of the window and the dialog comes twice from one drawing:
// name.png at 1x and name@2x.png at twice the pixels, for screens of a device
// pixel ratio above 1. The output is the same on every run, so the committed
// files only change when the drawing code does.

#include "AppIcon.h"
#include "ArtFonts.h"
#include "ButtonArt.h"
#include "DialogArt.h"
#include "ImageOut.h"
#include "LampArt.h"
#include "MeterFace.h"
#include "resources/ArtResources.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

using namespace art;

// "name.png" at 1x, "name@2x.png" at 2x.
QString AtScale(const QString& name, int scale) {
    return scale == 1 ? name : Resource2x(name);
}

bool WriteButtons(const QString& folder, int scale) {
    struct Set {
        const char* name;
        ButtonSymbol symbol;
        ButtonBody body;
        bool withDisabled;
    };
    const Set sets[] = {
        {"close", ButtonSymbol::Close, ButtonBody::Black, false},
        {"minimise", ButtonSymbol::Minimise, ButtonBody::Black, false},
        {"setup", ButtonSymbol::Setup, ButtonBody::Black, true},
        {"synch", ButtonSymbol::Synch, ButtonBody::Black, false},
        {"synch_on", ButtonSymbol::Synch, ButtonBody::Green, false},
        {"avg", ButtonSymbol::Avg, ButtonBody::Black, false},
        {"avg_on", ButtonSymbol::Avg, ButtonBody::Green, false},
    };
    bool ok = true;
    for (const Set& set : sets) {
        const QString stem = QStringLiteral("button_%1_").arg(QLatin1String(set.name));
        ok &= SavePicture(DrawButton(set.symbol, set.body, ButtonState::Up, scale), folder,
                          AtScale(stem + "up.png", scale));
        ok &= SavePicture(DrawButton(set.symbol, set.body, ButtonState::Down, scale), folder,
                          AtScale(stem + "down.png", scale));
        if (set.withDisabled)
            ok &= SavePicture(DrawButton(set.symbol, set.body, ButtonState::Disabled, scale),
                              folder, AtScale(stem + "disabled.png", scale));
    }
    return ok;
}

// The window's and the dialog's pictures at one scale.
bool WritePictures(const QString& folder, int scale) {
    const QImage wood = DrawFace(BoxStyle::Wood, scale);
    const QImage black = DrawFace(BoxStyle::Black, scale);
    bool ok = SavePicture(wood, folder, AtScale("face_wood.png", scale));
    ok &= SavePicture(black, folder, AtScale("face_black.png", scale));
    for (const char* rx : {"rx1", "rx2"}) {
        ok &= SavePicture(DrawLamp(true, scale), folder,
                          AtScale(QStringLiteral("lamp_%1_on.png").arg(rx), scale));
        ok &= SavePicture(DrawLamp(false, scale), folder,
                          AtScale(QStringLiteral("lamp_%1_off.png").arg(rx), scale));
    }
    ok &= WriteButtons(folder, scale);
    ok &= SavePicture(DrawInfoPicture(DrawMeterWindow(wood, -56, scale), scale), folder,
                      AtScale("info.png", scale));
    ok &= SavePicture(DrawBanner(scale), folder, AtScale("banner.png", scale));
    return ok;
}

// The icon comes in sizes of its own; it has no 2x pictures.
bool WriteIcons(const QString& folder) {
    QFile svg(QDir(folder).filePath(QStringLiteral("icon.svg")));
    bool ok = svg.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              svg.write(AppIconSvg()) >= 0 && svg.flush();
    if (!ok)
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(svg.fileName()));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = QDir(folder).filePath(QStringLiteral("icon_%1.png").arg(size));
        if (!AppIconBitmap(size).save(path, "png", 0)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vorrim-rozi-artgen <output folder>\n");
        return 2;
    }
    const QString folder = args.at(1);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "artgen: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    if (!LoadFonts())
        return 1;

    bool ok = true;
    for (int scale : {1, 2})
        ok &= WritePictures(folder, scale);
    ok &= WriteIcons(folder);
    return ok ? 0 : 1;
}
