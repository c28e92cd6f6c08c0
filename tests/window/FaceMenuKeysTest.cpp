// The face menu's letters are keys on the face: C, H, P and R do what their
// entries do while the meter window is active and the menu is closed, and
// the menu shows them beside the entries. The recording's entry keeps its
// key when its text changes.
#include "tests/support/MeterStage.h"
#include "ui/history/History.h"
#include "ui/history/HistoryWindow.h"
#include "ui/meter/CalibrateDialog.h"
#include "ui/meter/FaceMenu.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>

namespace {

// Shows the window, asks for activation and waits until it is the application's active window;
// returns false if that does not happen within qWaitFor's default wait, so a key click has a
// window to reach.
bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

// Matches the exact text, ampersand included, and returns the first such action of the face menu,
// or nullptr when none matches.
QAction* Entry(TFormSmeter& meter, const QString& text) {
    for (QAction* action : meter.FaceMenu->Menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The class of the modal dialog that act opens, closed again at once; empty
// when it opens none.
QString ModalOpenedBy(const std::function<void()>& act) {
    QString opened;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = QString::fromLatin1(dialog->metaObject()->className());
            // Rejecting ends the dialog's own event loop, so act returns instead of blocking the
            // test; the timer fires only while such a loop runs.
            dialog->reject();
        }
    });
    look.start(10);
    act();
    return opened;
}

} // namespace

class FaceMenuKeysTest : public QObject {
    Q_OBJECT

private slots:
    void theMenuShowsTheKeys();
    void keysWorkOnTheFace_data();
    void keysWorkOnTheFace();
    void aChangedTextKeepsItsKey();
    void markedKeys_data();
    void markedKeys();
};

void FaceMenuKeysTest::theMenuShowsTheKeys() {
    MeterStage stage;
    QVERIFY(stage.Start());
    // Each entry's text with its marked letter, and the single upper-case key its shortcut must
    // be.
    const std::pair<const char*, const char*> entries[] = {
        {"&Calibrate...", "C"}, {"&History", "H"}, {"&Peak hold", "P"}, {"&Record levels...", "R"}};
    for (const auto& [text, key] : entries) {
        QAction* action = Entry(*stage.meter, QString::fromLatin1(text));
        QVERIFY2(action, text);
        QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(key)));
        // The action must also be on the meter window itself, not only in the menu, so its
        // shortcut works while the menu is closed.
        QVERIFY2(stage.meter->actions().contains(action), text);
    }
}

void FaceMenuKeysTest::keysWorkOnTheFace_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    // The outcome is either the class name of the modal dialog the key opens, or a label for the
    // state the key leaves behind.
    QTest::newRow("C: Calibrate") << int(Qt::Key_C) << "TCalibrateDialog";
    QTest::newRow("R: Record levels") << int(Qt::Key_R) << "QFileDialog";
    QTest::newRow("H: History") << int(Qt::Key_H) << "history shown";
    QTest::newRow("P: Peak hold") << int(Qt::Key_P) << "peak hold on";
}

void FaceMenuKeysTest::keysWorkOnTheFace() {
    QFETCH(int, key);
    QFETCH(QString, outcome);
    MeterStage stage;
    QVERIFY(stage.Start());
    QVERIFY(ShowActive(*stage.meter));
    // Peak hold off and the menu closed beforehand, so any change seen afterwards comes from the
    // key alone.
    QVERIFY(!stage.meter->FPeakHold.On());
    QVERIFY(!stage.meter->FaceMenu->Menu()->isVisible());

    const QString modal = ModalOpenedBy([&] { QTest::keyClick(stage.meter.get(), Qt::Key(key)); });
    QString seen = modal;
    // A shown history window or peak hold turned on replaces the dialog name; for C and R neither
    // is expected, so seen stays the dialog's class.
    if (THistoryWindow* history = stage.meter->History->Window(); history && history->isVisible())
        seen = QStringLiteral("history shown");
    if (stage.meter->FPeakHold.On())
        seen = QStringLiteral("peak hold on");
    QCOMPARE(seen, outcome);
}

// "Stop &recording" while recording: still R.
void FaceMenuKeysTest::aChangedTextKeepsItsKey() {
    MeterStage stage;
    QVERIFY(stage.Start());
    QAction* entry = Entry(*stage.meter, QStringLiteral("&Record levels..."));
    QVERIFY(entry);
    // The shortcut follows the marked letter of the new text, upper-cased: "Stop &recording" keeps
    // R, and "&History again" moves it to H.
    entry->setText(QStringLiteral("Stop &recording"));
    QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("R")));
    entry->setText(QStringLiteral("&History again"));
    QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("H")));
}

void FaceMenuKeysTest::markedKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("first letter") << "&Calibrate..."
                                  << "C";
    QTest::newRow("inside a word") << "Stop &recording"
                                   << "R";
    QTest::newRow("none marked") << "Calibrate"
                                 << "";
    // A doubled ampersand stands for a literal "&", not a mark, so it yields no key; a mark after
    // it still counts, as the next row shows.
    QTest::newRow("a plain &") << "A && B"
                               << "";
    QTest::newRow("after a plain &") << "A && &B"
                                     << "B";
    // A trailing ampersand marks no letter, so the result is an empty sequence, equal to
    // QKeySequence of an empty string.
    QTest::newRow("& at the end") << "Calibrate&"
                                  << "";
}

void FaceMenuKeysTest::markedKeys() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(MarkedKey(text), QKeySequence(key));
}

METER_TEST_MAIN(FaceMenuKeysTest)
#include "FaceMenuKeysTest.moc"
