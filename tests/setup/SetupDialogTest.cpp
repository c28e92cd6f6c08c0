// The Setup dialog's loading and applying with the real meter window: the
// port list, the placement, the version label, the interval field's keys and
// range, OK and Cancel.
#include "resources/ArtResources.h"
#include "resources/MeterLayout.h"
#include "tests/support/MeterStage.h"
#include "ui/meter/FaceImage.h"
#include "ui/setup/RadioGroup.h"
#include "ui/setup/SetupRules.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTestEventList>

namespace {

// A double click of the left button, to its last release (QTest's own double
// click leaves the button held).
void DoubleClick(QWidget* widget) {
    QTest::mouseDClick(widget, Qt::LeftButton);
    // Without this release the button would still be down when the test's next click on the same
    // widget starts.
    QTest::mouseRelease(widget, Qt::LeftButton);
}

// Collects the combo's texts in order, so one QCOMPARE against a list checks the order, the count
// and any duplicate at once.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Shows the dialog as the Setup button does, without a nested event loop,
// and waits until it takes keys: until it is the active window itself, since
// a dialog counts as active already while its meter window is.
bool ShowActive(TFormSetup& setup) {
    setup.show();
    setup.activateWindow();
    // qWaitFor gives up after its default five seconds, so a window manager that never activates
    // the dialog fails the caller's QVERIFY instead of hanging the run.
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &setup; });
}

// The interval field with the focus and the given text, on its page.
void EditInterval(TFormSetup& setup, const QString& text) {
    // The System page is made current first so the field is on screen when it takes the focus; the
    // range check that the tests look for runs only when the focus later leaves it.
    setup.PageControlSetup->setCurrentWidget(setup.TabSystem);
    setup.LabeledEditCATInterval->setFocus();
    // setText keeps the focus where it is, so the value stays unchecked until the focus moves away
    // or OK is pressed.
    setup.LabeledEditCATInterval->setText(text);
}

// Every field of the shown dialog away from the example file's values:
// Black, RX 2, automatic start, and the given speed, port and interval.
void ChangeEveryField(TFormSetup& setup, int avgType, int portIndex, const QString& interval) {
    setup.RadioGroupBackGr->SetItemIndex(1);
    setup.RadioGroupRTX->SetItemIndex(1);
    setup.RadioGroupAutoSynch->SetItemIndex(1);
    setup.TrackBarAvgType->setValue(avgType);
    // portIndex indexes the list the caller filled, so with {COM1, COM3} index 1 picks COM3 and
    // index 0 picks COM1.
    setup.ComboBoxPerseus->setCurrentIndex(portIndex);
    EditInterval(setup, interval);
}

} // namespace

// Each slot builds its own MeterStage, so no dialog or meter state carries from one case to the
// next; each _data slot feeds rows to the slot of the same name.
class SetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    void portList_data();
    void portList();
    void placement_data();
    void placement();
    void versionLabel();
    void pageChangeMovesFocusAndClearsStatus();
    void intervalKeys_data();
    void intervalKeys();
    void intervalLeftInRange_data();
    void intervalLeftInRange();
    void okAppliesRedrawsAndSaves();
    void okShowsIntervalBroughtIntoRange_data();
    void okShowsIntervalBroughtIntoRange();
    void cancelAppliesNothing_data();
    void cancelAppliesNothing();
};

void SetupDialogTest::portList_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");

    // A configured port absent from the list is appended at the end and selected, while one that
    // differs from an item only in case selects that item and adds nothing.
    QTest::newRow("configured port missing") << QStringList{"COM1", "COM3"} << "COM11"
                                             << QStringList{"COM1", "COM3", "COM11"} << "COM11";
    QTest::newRow("configured port in lower case")
        << QStringList{"COM1", "COM3"} << "com3" << QStringList{"COM1", "COM3"} << "COM3";
    QTest::newRow("lower case selects COM5")
        << QStringList{"COM1", "COM5"} << "com5" << QStringList{"COM1", "COM5"} << "COM5";
}

void SetupDialogTest::portList() {
    QFETCH(QStringList, ports);
    QFETCH(QString, configured);
    QFETCH(QStringList, items);
    QFETCH(QString, selected);

    MeterStage stage;
    QVERIFY(stage.Start());
    std::vector<std::string> list;
    for (const QString& port : ports)
        list.push_back(port.toStdString());
    // FComPort is set before filling because showing the dialog reads it again, and the second
    // compare below relies on that.
    stage.meter->FComPort = configured.toStdString();
    stage.setup->FillPortList(list, stage.meter->FComPort);
    QCOMPARE(Items(stage.setup->ComboBoxPerseus), items);
    QCOMPARE(stage.setup->ComboBoxPerseus->currentText(), selected);

    // Every showing selects the configured port again.
    stage.setup->ComboBoxPerseus->setCurrentIndex(0);
    stage.setup->show();
    QCOMPARE(stage.setup->ComboBoxPerseus->currentText(), selected);
}

void SetupDialogTest::placement_data() {
    QTest::addColumn<QRect>("meter");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("place");

    const QRect screen(0, 0, 1024, 768);
    // Centred: x = 100 + (400 - 420) / 2 = 90, and y is the meter's top, 40.
    QTest::newRow("centred under the meter's top")
        << QRect(100, 40, 400, 196) << QSize(420, 300) << screen << QPoint(90, 40);
    // Centred x is 900 + (353 - 416) / 2 = 900 - 31 = 869; 869 + 416 = 1285 passes 1024, so the
    // dialog is pushed left to 608.
    QTest::newRow("right edge") << QRect(900, 40, 353, 196) << QSize(416, 277) << screen
                                << QPoint(1024 - 416, 40);
    // x = 100 - 31 = 69; 600 + 277 = 877 passes 768, so y becomes 768 - 277 = 491.
    QTest::newRow("bottom edge") << QRect(100, 600, 353, 196) << QSize(416, 277) << screen
                                 << QPoint(69, 768 - 277);
    // Centred, the dialog would begin at 20 + (353 - 416) / 2 = -11.
    QTest::newRow("left edge") << QRect(20, 40, 353, 196) << QSize(416, 277) << screen
                               << QPoint(0, 40);
    // The meter's top of -50 lies above the screen, so y is raised to 0, while x stays 69.
    QTest::newRow("top edge, meter partly above the screen")
        << QRect(100, -50, 353, 196) << QSize(416, 277) << screen << QPoint(69, 0);
    // This screen spans x from 1024 to 2304; 2200 - 31 = 2169 plus 416 passes 2304, so x becomes
    // 1888.
    QTest::newRow("screen right of another")
        << QRect(2200, 40, 353, 196) << QSize(416, 277) << QRect(1024, 0, 1280, 1024)
        << QPoint(2304 - 416, 40);
    // Panels take the area's top and left strips.
    const QRect panels(40, 30, 984, 738);
    // 50 - 31 = 19 falls inside the panel strip, so x moves to the area's left edge, 40.
    QTest::newRow("left edge of an area after a panel")
        << QRect(50, 100, 353, 196) << QSize(416, 277) << panels << QPoint(40, 100);
    QTest::newRow("top edge of an area after a panel")
        << QRect(300, 10, 353, 196) << QSize(416, 277) << panels << QPoint(269, 30);
    QTest::newRow("meter on the screen left of the area")
        << QRect(-400, 40, 353, 196) << QSize(416, 277) << screen << QPoint(0, 40);
    // The right and bottom pushes give 300 - 416 = -116 and 200 - 277 = -77; the left and top
    // edges win, so both become 0.
    QTest::newRow("dialog larger than the area keeps its top left inside")
        << QRect(100, 40, 353, 196) << QSize(416, 277) << QRect(0, 0, 300, 200) << QPoint(0, 0);
}

void SetupDialogTest::placement() {
    QFETCH(QRect, meter);
    QFETCH(QSize, dialog);
    QFETCH(QRect, screen);
    QFETCH(QPoint, place);
    // SetupDialogPlace needs only rectangles, so these rows run without any window.
    QCOMPARE(SetupDialogPlace(meter, dialog, screen), place);
}

void SetupDialogTest::versionLabel() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    // The dialog opens with the short form, major and minor; a double click shows the full
    // three-part version.
    QCOMPARE(setup.LabelVersione->text(), QStringLiteral("Version: 1.01"));
    setup.show();
    DoubleClick(setup.LabelVersione);
    QCOMPARE(setup.LabelVersione->text(), QStringLiteral("Version: 1.01.00"));
    setup.PageControlSetup->setCurrentIndex(1);
    QCOMPARE(setup.LabelVersione->text(), QStringLiteral("Version: 1.01"));

    // The full form is brought back before hiding, so the last compare shows that a new showing
    // restores the short form, whatever the double click left.
    DoubleClick(setup.LabelVersione);
    setup.hide();
    setup.show();
    QCOMPARE(setup.LabelVersione->text(), QStringLiteral("Version: 1.01"));
}

void SetupDialogTest::pageChangeMovesFocusAndClearsStatus() {
    MeterStage stage(WoodFace());
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    QLabel* status = setup.StaticTextTestPersus;
    // mark fakes a finished check's green verdict by hand, so these cases need no port or
    // simulator.
    const auto mark = [status] {
        QPalette palette = status->palette();
        palette.setColor(QPalette::Window, Qt::green);
        status->setPalette(palette);
        status->setText(QStringLiteral("3 - Ok"));
    };
    // An empty box has the dialog's ButtonFace colour, not the green that mark set.
    const auto cleared = [&] {
        return status->text().isEmpty() &&
               status->palette().color(QPalette::Window) == setup.ButtonFace();
    };

    setup.PageControlSetup->setCurrentWidget(setup.TabCAT);
    // Making the CAT page current moves the focus to the port list.
    QVERIFY(setup.ComboBoxPerseus->hasFocus());
    mark();
    setup.PageControlSetup->setCurrentWidget(setup.TabSystem);
    QVERIFY(cleared());
    QVERIFY(setup.RadioGroupBackGr->Items()[0]->hasFocus()); // "Wood", the chosen item

    // Another port chosen by the user clears the box too.
    setup.PageControlSetup->setCurrentWidget(setup.TabCAT);
    setup.FillPortList({"COM1", "COM3"}, "COM1");
    mark();
    // Key_Down moves from COM1 to COM3 through the combo itself, the way a user changes the port.
    QTest::keyClick(setup.ComboBoxPerseus, Qt::Key_Down);
    QCOMPARE(setup.ComboBoxPerseus->currentText(), QStringLiteral("COM3"));
    QVERIFY(cleared());
}

// Keys pressed in the field holding "20", the cursor at its end; the text
// they leave. The clipboard holds "77".
void SetupDialogTest::intervalKeys_data() {
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("text");

    // Key clicks with modifiers are queued first and the typed text last, so every row's events
    // run in that order.
    const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> pressed,
                         const QString& typed = QString()) {
        QTestEventList list;
        for (const auto& [key, modifiers] : pressed)
            list.addKeyClick(key, modifiers);
        list.addKeyClicks(typed);
        return list;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("digits") << keys({}, "05") << "2005";
    QTest::newRow("letters, signs, blanks") << keys({}, "a-+ .x$") << "20";
    QTest::newRow("Backspace") << keys({{Qt::Key_Backspace, none}}) << "2";
    // Both paste keys leave "20" although the clipboard holds digits, so the field takes no paste.
    QTest::newRow("Shift+Insert") << keys({{Qt::Key_Insert, shift}}) << "20";
    QTest::newRow("Ctrl+V") << keys({{Qt::Key_V, ctrl}}) << "20";
    // The usual editing keys.
    QTest::newRow("Ctrl+A, then digits") << keys({{Qt::Key_A, ctrl}}, "77") << "77";
    QTest::newRow("Shift+Home, then a digit") << keys({{Qt::Key_Home, shift}}, "7") << "7";
    QTest::newRow("Home, then a digit") << keys({{Qt::Key_Home, none}}, "5") << "520";
    // Left puts the cursor before the 0, Shift+End selects it, and Delete removes it.
    QTest::newRow("Left, Shift+End, Delete")
        << keys({{Qt::Key_Left, none}, {Qt::Key_End, shift}, {Qt::Key_Delete, none}}) << "2";
    // Shift+Left selects the 0, and the typed 5 replaces it.
    QTest::newRow("Shift+Left, then a digit") << keys({{Qt::Key_Left, shift}}, "5") << "25";
    QTest::newRow("Ctrl+A, Delete") << keys({{Qt::Key_A, ctrl}, {Qt::Key_Delete, none}}) << "";
    QTest::newRow("Ctrl+Z undoes a digit") << keys({{Qt::Key_5, none}, {Qt::Key_Z, ctrl}}) << "20";
    // The cut empties the field and puts "20" on the clipboard; the paste that follows adds
    // nothing, so the field stays empty.
    QTest::newRow("Ctrl+A, Ctrl+X, Ctrl+V")
        << keys({{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}, {Qt::Key_V, ctrl}}) << "";
}

void SetupDialogTest::intervalKeys() {
    QFETCH(QTestEventList, keys);
    QFETCH(QString, text);

    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    // The clipboard is set and read back, so a paste row fails only on the field and not on a
    // clipboard the platform left empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("77"));
    EditInterval(setup, QStringLiteral("20"));
    QLineEdit* edit = setup.LabeledEditCATInterval;
    // end(false) moves the cursor to the end without selecting, as every row assumes.
    edit->end(false);

    keys.simulate(edit);
    QCOMPARE(edit->text(), text);
}

void SetupDialogTest::intervalLeftInRange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");

    // The range is 5 to 500; below it becomes 5, above it 500, and empty counts as below.
    QTest::newRow("below") << "3"
                           << "5";
    QTest::newRow("above") << "900"
                           << "500";
    QTest::newRow("empty") << ""
                           << "5";
    QTest::newRow("within") << "120"
                            << "120";
    QTest::newRow("bounds") << "500"
                            << "500";
}

void SetupDialogTest::intervalLeftInRange() {
    QFETCH(QString, typed);
    QFETCH(QString, left);

    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    EditInterval(setup, typed);
    // Focusing another item makes the field lose the focus, which runs the range check.
    setup.RadioGroupAutoSynch->FocusItem();
    QCOMPARE(setup.LabeledEditCATInterval->text(), left);
    QCOMPARE(stage.meter->FCatInterval, 20); // only OK sets it
}

void SetupDialogTest::okAppliesRedrawsAndSaves() {
    MeterStage stage(WoodFace());
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    TFormSmeter& meter = *stage.meter;
    setup.FillPortList({"COM1", "COM3"}, meter.FComPort);
    QVERIFY(ShowActive(setup));
    QCOMPARE(setup.RadioGroupBackGr->ItemIndex(), 0); // the file says Wood
    QCOMPARE(setup.RadioGroupRTX->ItemIndex(), 0);

    ChangeEveryField(setup, 4, 1, QStringLiteral("900")); // COM3
    // A click moves the focus first: the field is left, 900 becomes 500,
    // which the first OK shows and the second applies.
    QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);
    QVERIFY(setup.isVisible());
    QCOMPARE(setup.LabeledEditCATInterval->text(), QStringLiteral("500"));
    QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);

    QVERIFY(!setup.isVisible());
    QCOMPARE(setup.result(), int(QDialog::Accepted));
    QCOMPARE(meter.FWoodBox, false);
    QCOMPARE(meter.FRxNumber, 2);
    QCOMPARE(meter.FAutoSynch, 1);
    QCOMPARE(meter.FAvgType, 4);
    QCOMPARE(meter.FCatInterval, 500);
    QCOMPARE(meter.FComPort, std::string("COM3"));

    // The face follows: Black, with the RX2 lamp lit and RX1 unlit.
    QVERIFY(meter.ImageSfondoBianco->isVisible());
    QVERIFY(!meter.ImageSfondoAmbra->isVisible());
    // Converted to RGB32 so the lamp pictures are compared in one pixel format whatever the face
    // picture's own.
    const QImage face = meter.ImageSfondoBianco->Picture().convertToFormat(QImage::Format_RGB32);
    QVERIFY(ShowsPicture(face, ArtPicture(art::kLampRx2On),
                         QPoint(layout::kLampRx2.x, layout::kLampRx2.y)));
    QVERIFY(ShowsPicture(face, ArtPicture(art::kLampRx1Off),
                         QPoint(layout::kLampRx1.x, layout::kLampRx1.y)));

    const QByteArray saved = stage.SettingsFile();
    // Each value is saved as Key=value;, ColorBackground=1 being the Black item at index 1.
    for (const char* line : {"ComCat1=COM3;", "ColorBackground=1;", "TimerInterval=500;",
                             "AvgType=4;", "AutoSynch=1;"})
        QVERIFY2(saved.contains(line), line);
}

// Enter works OK while the field still has the focus, a click on OK leaves
// the field first; either way the typed value is brought into range. A value
// changed so is not applied unseen: the first OK shows it, selected in its
// field, and the next one applies it.
void SetupDialogTest::okShowsIntervalBroughtIntoRange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("click");
    QTest::addColumn<int>("applied");

    // Every value runs once with Enter, the field keeping the focus, and once with a click, which
    // moves the focus away first.
    for (const bool click : {false, true}) {
        const char* how = click ? "click on OK" : "Enter";
        QTest::addRow("below, %s", how) << "3" << click << 5;
        QTest::addRow("above, %s", how) << "2077" << click << 500;
        QTest::addRow("empty, %s", how) << "" << click << 5;
        QTest::addRow("within, %s", how) << "120" << click << 120;
    }
}

void SetupDialogTest::okShowsIntervalBroughtIntoRange() {
    QFETCH(QString, typed);
    QFETCH(bool, click);
    QFETCH(int, applied);

    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    // Read before editing, so the second branch can prove that the first OK saved nothing.
    const QByteArray before = stage.SettingsFile();
    EditInterval(setup, typed);
    const auto ok = [&] {
        if (click)
            QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);
        else
            QTest::keyClick(setup.LabeledEditCATInterval, Qt::Key_Return);
    };
    ok();

    // A value that the range check leaves as it is, such as 120, is applied by the first OK; any
    // other takes a second OK.
    if (QString::number(applied) != typed) {
        QVERIFY(setup.isVisible());
        QCOMPARE(setup.PageControlSetup->currentWidget(), setup.TabSystem);
        QVERIFY(setup.LabeledEditCATInterval->hasFocus());
        QCOMPARE(setup.LabeledEditCATInterval->text(), QString::number(applied));
        QCOMPARE(setup.LabeledEditCATInterval->selectedText(), QString::number(applied));
        QCOMPARE(stage.meter->FCatInterval, 20);
        QCOMPARE(stage.SettingsFile(), before);
        ok();
    }

    QVERIFY(!setup.isVisible());
    QCOMPARE(setup.result(), int(QDialog::Accepted));
    QCOMPARE(stage.meter->FCatInterval, applied);
    QVERIFY(stage.SettingsFile().contains("TimerInterval=" + QByteArray::number(applied) + ";"));
}

void SetupDialogTest::cancelAppliesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
}

void SetupDialogTest::cancelAppliesNothing() {
    QFETCH(QString, how);

    MeterStage stage(WoodFace());
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    TFormSmeter& meter = *stage.meter;
    setup.FillPortList({"COM1", "COM3"}, meter.FComPort);
    QVERIFY(ShowActive(setup));
    // 300 and COM1 differ from the file's 20 and COM11, so a field that got applied would fail one
    // of the compares below.
    ChangeEveryField(setup, 5, 0, QStringLiteral("300")); // COM1

    if (how == "cancel")
        QTest::mouseClick(setup.ButtonCancel, Qt::LeftButton);
    else if (how == "close")
        setup.close();
    else
        QTest::keyClick(setup.LabeledEditCATInterval, Qt::Key_Escape);

    QVERIFY(!setup.isVisible());
    QCOMPARE(setup.result(), int(QDialog::Rejected));
    QCOMPARE(meter.FWoodBox, true);
    QCOMPARE(meter.FRxNumber, 1);
    QCOMPARE(meter.FAutoSynch, 0);
    QCOMPARE(meter.FAvgType, 1);
    QCOMPARE(meter.FCatInterval, 20);
    QCOMPARE(meter.FComPort, std::string("COM11"));
    QVERIFY(meter.ImageSfondoAmbra->isVisible());
    // The settings file still equals the text the stage started from, so nothing was saved.
    QCOMPARE(stage.SettingsFile(), SettingsText(WoodFace()));
    QVERIFY(!QFile::exists(stage.BackupPath()));

    // The next showing loads the meter's values again.
    setup.show();
    QCOMPARE(setup.RadioGroupBackGr->ItemIndex(), 0);
    QCOMPARE(setup.RadioGroupRTX->ItemIndex(), 0);
    QCOMPARE(setup.RadioGroupAutoSynch->ItemIndex(), 0);
    QCOMPARE(setup.TrackBarAvgType->value(), 1);
    QCOMPARE(setup.LabeledEditCATInterval->text(), QStringLiteral("20"));
    // COM11 comes back although the list filled above lacked it, as in portList's missing-port
    // row.
    QCOMPARE(setup.ComboBoxPerseus->currentText(), QStringLiteral("COM11"));
}

// The moc output included after it provides the Q_OBJECT code, since the class is declared in this
// .cpp file.
METER_TEST_MAIN(SetupDialogTest)
#include "SetupDialogTest.moc"
