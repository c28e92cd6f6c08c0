// Draws every picture of the program into the folder given on the command line:
//   vorrim-rozi-artgen <folder>
// The output is the same on every run, so the committed files only change when
// the drawing code does.

#include "AppIcon.h"
#include "ArtFonts.h"
#include "ButtonArt.h"
#include "DialogArt.h"
#include "ImageOut.h"
#include "LampArt.h"
#include "MeterFace.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

using namespace art;

bool WriteButtons(const QString& folder) {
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
        ok &=
            SavePicture(DrawButton(set.symbol, set.body, ButtonState::Up), folder, stem + "up.png");
        ok &= SavePicture(DrawButton(set.symbol, set.body, ButtonState::Down), folder,
                          stem + "down.png");
        if (set.withDisabled)
            ok &= SavePicture(DrawButton(set.symbol, set.body, ButtonState::Disabled), folder,
                              stem + "disabled.png");
    }
    return ok;
}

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

    const QImage wood = DrawFace(BoxStyle::Wood);
    const QImage black = DrawFace(BoxStyle::Black);
    bool ok = SavePicture(wood, folder, "face_wood.png");
    ok &= SavePicture(black, folder, "face_black.png");
    for (const char* rx : {"rx1", "rx2"}) {
        ok &= SavePicture(DrawLamp(true), folder, QStringLiteral("lamp_%1_on.png").arg(rx));
        ok &= SavePicture(DrawLamp(false), folder, QStringLiteral("lamp_%1_off.png").arg(rx));
    }
    ok &= WriteButtons(folder);
    ok &= SavePicture(DrawInfoPicture(DrawMeterWindow(wood, -56)), folder, "info.png");
    ok &= SavePicture(DrawBanner(), folder, "banner.png");
    ok &= WriteIcons(folder);
    return ok ? 0 : 1;
}
