// The image button's enabled state, whichever way it is set: its own
// SetEnabled, QWidget::setEnabled, or a disabled window around it.
#include "AntButtonStage.h"

#include <QTest>

namespace {

constexpr QPoint Opaque{5, 5};

} // namespace

class AntButtonEnabledTest : public QObject {
    Q_OBJECT

private slots:
    void everyWayGivesTheSameButton_data();
    void everyWayGivesTheSameButton();
};

void AntButtonEnabledTest::everyWayGivesTheSameButton_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("enabled");

    // Steps: "own" is SetEnabled, "widget" QWidget::setEnabled, "window" the
    // window's QWidget::setEnabled.
    QTest::newRow("own off") << "own off" << false;
    QTest::newRow("widget off") << "widget off" << false;
    QTest::newRow("own off, own on") << "own off; own on" << true;
    QTest::newRow("widget off, widget on") << "widget off; widget on" << true;
    QTest::newRow("own off, widget on") << "own off; widget on" << true;
    QTest::newRow("widget off, own on") << "widget off; own on" << true;
    QTest::newRow("window off") << "window off" << false;
    QTest::newRow("window off and on") << "window off; window on" << true;
    // The button's own off outlasts the window's off and on, and the window's
    // off holds whatever the button itself is set to.
    QTest::newRow("own off, window off and on") << "own off; window off; window on" << false;
    QTest::newRow("window off, own on") << "window off; own on" << false;
}

void AntButtonEnabledTest::everyWayGivesTheSameButton() {
    QFETCH(QString, steps);
    QFETCH(bool, enabled);

    AntButtonStage stage;
    TAntButton* button = stage.button;
    button->SetBitmapUp(Picture({25, 23}, colours::Up));
    button->SetBitmapDown(Picture({25, 23}, colours::Down));
    button->SetBitmapDisabled(Picture({25, 23}, colours::Disabled));
    QVERIFY(stage.Show());

    for (const QString& step : steps.split("; ")) {
        const QStringList parts = step.split(' ');
        const bool on = parts.at(1) == "on";
        if (parts.at(0) == "own")
            button->SetEnabled(on);
        else if (parts.at(0) == "widget")
            button->setEnabled(on);
        else
            stage.window.setEnabled(on);
    }

    QCOMPARE(stage.PixelAt(Opaque), enabled ? colours::Up : colours::Disabled);

    // A click by the mouse and one by the accelerator.
    stage.Press(Opaque);
    QCOMPARE(stage.PixelAt(Opaque), enabled ? colours::Down : colours::Disabled);
    stage.Release(Opaque);
    button->SetCaption("&Go");
    QTest::keyClick(&stage.window, 'g');
    QCOMPARE(stage.Count("click"), enabled ? 2 : 0);

    // Both flags tell the same.
    QCOMPARE(button->Enabled(), enabled);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->State(), enabled ? TAntButton::StateUp : TAntButton::StateDisabled);
}

QTEST_MAIN(AntButtonEnabledTest)
#include "AntButtonEnabledTest.moc"
