// The Setup dialog's port box with the real meter window: the USB serial
// adapters present join the list, a typed name is what OK saves and Check
// opens, and a long name can be read in full.
#include "tests/support/MeterStage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// A device folder whose adapters are links to a character device.
class DeviceFolder {
public:
    QString Path() const { return dir_.path(); }
    QString Plug(const QString& name) const {
        const QString path = dir_.filePath(name);
        return ::symlink("/dev/null", path.toLocal8Bit().constData()) == 0 ? path : QString();
    }

private:
    QTemporaryDir dir_;
};

const QString kLongName = QStringLiteral("rigctld:127.0.0.1:45342");

// The box emptied and the name typed in, as a user does.
void Type(QComboBox* combo, const QString& name) {
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo->lineEdit(), name);
}

} // namespace

class SetupPortBoxTest : public QObject {
    Q_OBJECT

private slots:
    void usbAdaptersJoinTheList();
    void typedNameIsSavedByOk_data();
    void typedNameIsSavedByOk();
    void typedNameIsOpenedByCheck();
    void longNameShowsInFull();
    void longNameShowsItsStart_data();
    void longNameShowsItsStart();
};

void SetupPortBoxTest::usbAdaptersJoinTheList() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    DeviceFolder dev;
    const QString usb0 = dev.Plug(QStringLiteral("ttyUSB0"));
    const QString acm1 = dev.Plug(QStringLiteral("ttyACM1"));
    QVERIFY(!usb0.isEmpty() && !acm1.isEmpty());
    dev.Plug(QStringLiteral("ttyS4")); // no USB adapter
    setup.FUsbDevRoot = dev.Path().toStdString();

    // ttyUSB0 is listed already, under another letter case.
    stage.meter->FComPort = "COM1";
    setup.FillPortList({"COM1", usb0.toUpper().toStdString()}, "COM1");
    QCOMPARE(Items(setup.ComboBoxPerseus), (QStringList{"COM1", usb0.toUpper(), acm1}));
    QCOMPARE(setup.ComboBoxPerseus->currentText(), QStringLiteral("COM1"));

    // One plugged in later is there at the next showing.
    const QString usb10 = dev.Plug(QStringLiteral("ttyUSB10"));
    setup.show();
    QCOMPARE(Items(setup.ComboBoxPerseus), (QStringList{"COM1", usb0.toUpper(), acm1, usb10}));
    QCOMPARE(setup.ComboBoxPerseus->currentText(), QStringLiteral("COM1"));
}

void SetupPortBoxTest::typedNameIsSavedByOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("device path") << "/dev/ttyUSB7"
                                 << "/dev/ttyUSB7";
    QTest::newRow("TCP endpoint") << "127.0.0.1:13013"
                                  << "127.0.0.1:13013";
    QTest::newRow("rigctld") << "rigctld:localhost:4532"
                             << "rigctld:localhost:4532";
    // Typed as the start of an item: taken as typed, not completed to COM10.
    QTest::newRow("start of an item") << "COM1"
                                      << "COM1";
    QTest::newRow("blanks around") << "  /dev/ttyACM0 "
                                   << "/dev/ttyACM0";
}

void SetupPortBoxTest::typedNameIsSavedByOk() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);

    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    setup.FillPortList({"COM10", "COM3"}, stage.meter->FComPort);
    setup.show();
    Type(setup.ComboBoxPerseus, typed);
    QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);

    QCOMPARE(QString::fromStdString(stage.meter->FComPort), saved);
    QVERIFY(stage.SettingsFile().startsWith("ComCat1=" + saved.toUtf8() + ";\r\n"));
    QCOMPARE(Items(setup.ComboBoxPerseus), (QStringList{"COM10", "COM3", "COM11"}));

    // The next showing shows the name again.
    setup.show();
    QCOMPARE(setup.ComboBoxPerseus->currentText(), saved);
    QCOMPARE(setup.ComboBoxPerseus->toolTip(), saved);
    setup.reject();
}

void SetupPortBoxTest::typedNameIsOpenedByCheck() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    setup.show();
    const QString typed = stage.Folder() + QStringLiteral("/no-such-adapter");
    Type(setup.ComboBoxPerseus, typed);
    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton);
    QTRY_COMPARE(stage.errors.size(), 1);
    QVERIFY2(stage.errors[0].startsWith("Impossible to open serial port: " + typed + "\n\r"),
             qPrintable(stage.errors[0]));
    setup.reject();
}

void SetupPortBoxTest::longNameShowsInFull() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    const QString longName =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    stage.meter->FComPort = longName.toStdString();
    setup.FillPortList({"COM1"}, stage.meter->FComPort);
    setup.show();
    QComboBox* box = setup.ComboBoxPerseus;
    QCOMPARE(box->toolTip(), longName);
    const int textWidth = box->view()->fontMetrics().horizontalAdvance(longName);
    QVERIFY(box->width() < textWidth);

    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QVERIFY2(box->view()->viewport()->width() >= textWidth,
             qPrintable(QStringLiteral("list %1 wide for a name %2 wide")
                            .arg(box->view()->viewport()->width())
                            .arg(textWidth)));
    box->hidePopup();

    // Another choice, another tooltip.
    box->setCurrentIndex(0);
    QCOMPARE(box->toolTip(), QStringLiteral("COM1"));
    setup.reject();
}

// The narrow box shows a long name from its start, where "rigctld:" tells
// what it is, however the name got there: read from the settings file (as
// an item of the list or as a typed name), or chosen with the arrow keys.
void SetupPortBoxTest::longNameShowsItsStart_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<bool>("arrowDown");

    QTest::newRow("configured, not in the list") << QStringList{"COM1"} << false;
    QTest::newRow("configured, in the list") << QStringList{"COM1", kLongName} << false;
    QTest::newRow("chosen with the arrow key") << QStringList{"COM1", kLongName} << true;
}

void SetupPortBoxTest::longNameShowsItsStart() {
    QFETCH(QStringList, ports);
    QFETCH(bool, arrowDown);

    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    stage.meter->FComPort = arrowDown ? "COM1" : kLongName.toStdString();
    std::vector<std::string> list;
    for (const QString& port : ports)
        list.push_back(port.toStdString());
    setup.FillPortList(list, stage.meter->FComPort);
    setup.show();
    setup.PageControlSetup->setCurrentWidget(setup.TabCAT);
    QComboBox* box = setup.ComboBoxPerseus;
    if (arrowDown)
        QTest::keyClick(box, Qt::Key_Down);

    QLineEdit* edit = box->lineEdit();
    QCOMPARE(edit->text(), kLongName);
    QVERIFY(edit->width() < edit->fontMetrics().horizontalAdvance(kLongName));
    QCOMPARE(edit->cursorPosition(), 0);
    // Painted, the field scrolls to its cursor: the text's first character
    // at the field's left edge.
    box->grab();
    const int cursorX = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    QVERIFY2(cursorX < edit->width() / 4,
             qPrintable(QStringLiteral("cursor at x %1 of %2").arg(cursorX).arg(edit->width())));
    setup.reject();
}

METER_TEST_MAIN(SetupPortBoxTest)
#include "SetupPortBoxTest.moc"
