// A meter window for the window and Setup dialog tests, as the program builds
// it: a fresh current folder with the settings file, a private receiver slot
// folder, the Setup dialog, and every error box captured instead of shown.
// Helpers click through the window's own event path, read back the pixels it
// shows and the files it writes.
#pragma once

#include "resources/ArtResources.h"
#include "ui/controls/UnitAntButton.h"
#include "ui/meter/ErrorBox.h"
#include "ui/meter/FaceImage.h"
#include "ui/meter/NeedlePaintBox.h"
#include "ui/meter/UnitSmeter.h"
#include "ui/setup/UnitSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>
#include <utility>

// The eight settings of the file, in the order of the example file.
struct MeterSettings {
    std::string port = "COM11";
    int colorBackground = 1; // 0: Wood, 1: Black
    int top = 20;
    int left = 20;
    int interval = 20;
    int avgOn = 0;
    int avgType = 1;
    int autoSynch = 0;
};

// The settings with the window's top left corner at (left, top).
inline MeterSettings PlacedAt(int left, int top) {
    MeterSettings settings;
    settings.left = left;
    settings.top = top;
    return settings;
}

// The settings with the Wood face, as in the example file.
inline MeterSettings WoodFace() {
    MeterSettings settings;
    settings.colorBackground = 0;
    return settings;
}

// The settings file's text: one line per setting, CR LF line ends.
inline QByteArray SettingsText(const MeterSettings& s) {
    const std::pair<const char*, std::string> lines[] = {
        {"ComCat1", s.port},
        {"ColorBackground", std::to_string(s.colorBackground)},
        {"SmeterTop", std::to_string(s.top)},
        {"SmeterLeft", std::to_string(s.left)},
        {"TimerInterval", std::to_string(s.interval)},
        {"AvgOn", std::to_string(s.avgOn)},
        {"AvgType", std::to_string(s.avgType)},
        {"AutoSynch", std::to_string(s.autoSynch)},
    };
    std::string text;
    for (const auto& [key, value] : lines)
        text += std::string(key) + "=" + value + ";\r\n";
    return QByteArray::fromStdString(text);
}

inline constexpr char kConfigName[] = "ConfigVorrim-Rozi.txt";
inline constexpr char kBackupName[] = "ConfigVorrim-Rozi.bak";

// A file's bytes; empty when it cannot be read.
inline QByteArray FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MeterStage {
public:
    // Without settings, the folder stays empty (the missing-file start).
    explicit MeterStage(const std::optional<MeterSettings>& settings = MeterSettings()) {
        oldCwd_ = QDir::currentPath();
        QDir(dir_.path()).mkdir(QStringLiteral("slots"));
        QDir::setCurrent(dir_.path());
        if (settings) {
            QFile file(ConfigPath());
            if (file.open(QIODevice::WriteOnly))
                file.write(SettingsText(*settings));
        }
        SetErrorBoxSink([this](const QString& text) { errors << text; });
        meter = std::make_unique<TFormSmeter>(SlotFolder().toStdString());
        setup = meter->FormSetup;
    }

    ~MeterStage() {
        meter.reset();
        SetErrorBoxSink({});
        QDir::setCurrent(oldCwd_);
    }

    MeterStage(const MeterStage&) = delete;
    MeterStage& operator=(const MeterStage&) = delete;

    QString Folder() const { return dir_.path(); }
    QString SlotFolder() const { return dir_.filePath(QStringLiteral("slots")); }
    QString ConfigPath() const { return dir_.filePath(QString::fromLatin1(kConfigName)); }
    QString BackupPath() const { return dir_.filePath(QString::fromLatin1(kBackupName)); }
    QByteArray SettingsFile() const { return FileText(ConfigPath()); }

    // The show steps, then the window on the screen.
    bool Start() {
        if (!meter->Run())
            return false;
        return QTest::qWaitForWindowExposed(meter.get());
    }

    // Another copy of the program in the same folders, after this one.
    std::unique_ptr<TFormSmeter> NextCopy() const {
        return std::make_unique<TFormSmeter>(SlotFolder().toStdString());
    }

    // What the window shows now: its backing store, with whatever partial
    // repaints have left there (grab() would render the window afresh).
    QImage Screen() const { return ScreenOf(*meter); }
    static QImage ScreenOf(QWidget& window) {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The window rendered afresh from all its components.
    QImage Render() const { return meter->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // A left click on the middle of a button, through the window.
    void Click(TAntButton* button) const {
        QTest::mouseClick(meter->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    }

    std::unique_ptr<TFormSmeter> meter;
    // The meter window's own Setup dialog.
    TFormSetup* setup = nullptr;
    QStringList errors;

private:
    QTemporaryDir dir_;
    QString oldCwd_;
};

// A picture from the embedded resources, in the window's pixel format.
inline QImage ArtPicture(const char* resource) {
    return QImage(QString::fromLatin1(resource)).convertToFormat(QImage::Format_RGB32);
}

// True when image holds picture with its top left corner at place.
inline bool ShowsPicture(const QImage& image, const QImage& picture, QPoint place) {
    return image.copy(QRect(place, picture.size())) == picture;
}

// The test's main: a runtime folder of this process alone, so that neither Qt
// nor the meter touches the user's own, then the application and the tests.
#define METER_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                              \
        QTemporaryDir runtime;                                                                     \
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());                                  \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
