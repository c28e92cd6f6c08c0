// The meter window and its Setup dialog as the program makes them, shown,
// in a temporary folder of their own that holds the settings file and the
// receiver slot markers and is the current folder while the stage lives.
#pragma once

#include "ui/meter/ErrorBox.h"
#include "ui/meter/UnitSmeter.h"
#include "ui/setup/UnitSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

inline const QByteArray kSettings = "ComCat1=COM11;\r\n"
                                    "ColorBackground=0;\r\n"
                                    "SmeterTop=20;\r\n"
                                    "SmeterLeft=20;\r\n"
                                    "TimerInterval=20;\r\n"
                                    "AvgOn=0;\r\n"
                                    "AvgType=1;\r\n"
                                    "AutoSynch=0;\r\n";

class MeterStage {
public:
    explicit MeterStage(const QByteArray& settings = kSettings) {
        QVERIFY(folder.isValid());
        previousFolder = QDir::currentPath();
        QFile file(folder.filePath(QStringLiteral("ConfigVorrim-Rozi.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        QVERIFY(QDir::setCurrent(folder.path()));
        SetErrorBoxSink([this](const QString& text) { errorBoxes << text; });

        meter = std::make_unique<TFormSmeter>(folder.path().toStdString());
        setup = std::make_unique<TFormSetup>(*meter, meter.get());
        meter->SetSetupDialog(setup.get());
        QVERIFY(meter->Run());
    }

    ~MeterStage() {
        // The dialog goes first, as in the program.
        setup.reset();
        meter.reset();
        SetErrorBoxSink({});
        QDir::setCurrent(previousFolder);
    }

    QByteArray SettingsFile() const {
        QFile file(folder.filePath(QStringLiteral("ConfigVorrim-Rozi.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool BackupExists() const {
        return QFile::exists(folder.filePath(QStringLiteral("ConfigVorrim-Rozi.bak")));
    }

    QTemporaryDir folder;
    QString previousFolder;
    QStringList errorBoxes;
    std::unique_ptr<TFormSmeter> meter;
    std::unique_ptr<TFormSetup> setup;
};

// The test's main: a runtime folder of this process alone, so that Qt
// touches nobody else's, then the application and the tests.
#define SETUP_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                              \
        QTemporaryDir runtime;                                                                     \
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());                                  \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
