// The platform the program asks for: X wherever an X server is reachable,
// unless the user has chosen one.
#include "ui/meter/PlatformChoice.h"

#include <QTest>

class PlatformChoiceTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the display variable, the platform already chosen and what ChosenPlatform
    // should return; of the six rows, only the first, with a display and no choice, expects a
    // non-empty answer.
    void choice_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("qpaPlatform");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("X display, no choice") << ":0"
                                              << ""
                                              << "xcb;wayland";
        // Without a display nothing is chosen, even though no platform has been asked for either.
        QTest::newRow("no X display") << ""
                                      << ""
                                      << "";
        // Any choice already made wins, xcb itself included: the expected answer is empty.
        QTest::newRow("user chose wayland") << ":0"
                                            << "wayland"
                                            << "";
        QTest::newRow("tests chose offscreen") << ":0"
                                               << "offscreen"
                                               << "";
        QTest::newRow("user chose xcb") << ":0"
                                        << "xcb"
                                        << "";
        QTest::newRow("choice without X display") << ""
                                                  << "wayland"
                                                  << "";
    }
    // Strings are converted on both sides, since ChosenPlatform takes and returns standard
    // strings.
    void choice() {
        QFETCH(QString, display);
        QFETCH(QString, qpaPlatform);
        QFETCH(QString, chosen);
        QCOMPARE(QString::fromStdString(
                     ChosenPlatform(display.toStdString(), qpaPlatform.toStdString())),
                 chosen);
    }
};

// No application object is made, so the function is tested on its own and no platform plugin is
// loaded.
QTEST_APPLESS_MAIN(PlatformChoiceTest)
#include "PlatformChoiceTest.moc"
