// What the port dialog offers for a COM number: every device once, by the
// name that says most, whatever names the system, the settings and the
// number's default path give it.
#include "app/DeviceOffer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace norvane;

// Makes the list type known to Qt's meta-type system, by which QTest stores a data column and
// checks its type.
Q_DECLARE_METATYPE(QList<norvane::OfferedDevice>)

namespace {

// Builds a port as the system would list it. What a row leaves out stays empty, as for a port with
// nothing known but its device name.
SystemPort port(const QString& device, const QString& usbIds = {}, const QString& description = {},
                const QStringList& stableNames = {})
{
    SystemPort found;
    found.device = device;
    found.usbIds = usbIds;
    found.description = description;
    found.stableNames = stableNames;
    return found;
}

// The expected text of the entry that leaves the number without a device of its own; the rows pair
// it with an empty device.
QString defaultLine(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1  (domyślny port, bez przypisania)").arg(number);
#else
    // COM numbers start at 1 and ttyS numbers at 0, so COM3 gives /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1  (domyślna ścieżka COM%2, bez przypisania)").arg(number - 1).arg(number);
#endif
}

} // namespace

// QTest calls initTestCase once before the rows, then eachDeviceOnce for each row that
// eachDeviceOnce_data adds.
class DeviceOfferTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachDeviceOnce_data();
    void eachDeviceOnce();

private:
    // Holds the file and the link for as long as the test object lives, and removes them with it.
    QTemporaryDir m_dir;
};

void DeviceOfferTest::initTestCase()
{
    // A device reached by a second name, as a udev link is.
    QVERIFY(m_dir.isValid());
#ifndef Q_OS_WIN
    // An empty regular file plays the device; opening it for writing creates it.
    QFile device(m_dir.filePath("ttyACM7"));
    QVERIFY(device.open(QIODevice::WriteOnly));
    // The target comes first, the link's name second: modem points to ttyACM7.
    QVERIFY(QFile::link(m_dir.filePath("ttyACM7"), m_dir.filePath("modem")));
#endif
}

void DeviceOfferTest::eachDeviceOnce_data()
{
    // QFETCH finds a column by its name and type, and each row streams its values in this order,
    // so a change here has to be made in the rows and in eachDeviceOnce too.
    QTest::addColumn<QList<SystemPort>>("ports");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("mapped");
    QTest::addColumn<QList<OfferedDevice>>("offer");

#ifdef Q_OS_WIN
    // A COM number's default is the port of that name, however it is spelt.
    const SystemPort com1 = port("COM1");
    const SystemPort ftdi = port("COM14", "0403:6001", "USB Serial Port");
    const QString ftdiLine = QStringLiteral("COM14  (USB 0403:6001, USB Serial Port)");
    QTest::newRow("the default port listed by the system stands as the default")
        << QList<SystemPort>{com1, ftdi} << 1 << QString()
        << QList<OfferedDevice>{{ftdiLine, "COM14"}, {defaultLine(1), QString()}};
    QTest::newRow("another number's default port is a port like any")
        << QList<SystemPort>{com1} << 2 << QString()
        << QList<OfferedDevice>{{"COM1", "COM1"}, {defaultLine(2), QString()}};
    // The text keeps the system's spelling and the device that of the settings. COM1 is already
    // offered that way, so no default entry follows.
    QTest::newRow("the settings name the default port: once, as the settings' entry")
        << QList<SystemPort>{com1} << 1 << QStringLiteral("com1")
        << QList<OfferedDevice>{{"COM1", "com1"}};
    QTest::newRow("the settings name the default port the system does not list")
        << QList<SystemPort>{} << 1 << QStringLiteral("COM1")
        << QList<OfferedDevice>{{"COM1  (z kestro.ini)", "COM1"}};
    // The C++ literal stands for \\.\com14, which has to match COM14 despite prefix and case. COM1
    // is listed as well, but appears just as the default entry.
    QTest::newRow("a listed port the settings spell as an object path")
        << QList<SystemPort>{ftdi, com1} << 1 << QStringLiteral("\\\\.\\com14")
        << QList<OfferedDevice>{{ftdiLine, "\\\\.\\com14"}, {defaultLine(1), QString()}};
    // Shows the full order: the listed port, then the settings' entry, then the default.
    QTest::newRow("a port the system does not list")
        << QList<SystemPort>{ftdi} << 2 << QStringLiteral("COM20")
        << QList<OfferedDevice>{{ftdiLine, "COM14"}, {"COM20  (z kestro.ini)", "COM20"}, {defaultLine(2), QString()}};
#else
    const SystemPort ttyS0 = port("/dev/ttyS0");
    const SystemPort ftdi = port("/dev/ttyUSB0", "0403:6001", "FT232R USB UART");
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0");
    const SystemPort ftdiById = port("/dev/ttyUSB0", "0403:6001", "FT232R USB UART", {byId});
    const QString acm = m_dir.filePath("ttyACM7");
    const QString modem = m_dir.filePath("modem");

    // ttyS0 is COM1's default path, so it gets no entry of its own although the system lists it
    // first; it stands at the end with an empty device.
    QTest::newRow("the default path listed by the system stands as the default")
        << QList<SystemPort>{ttyS0, ftdi} << 1 << QString()
        << QList<OfferedDevice>{{"/dev/ttyUSB0  (USB 0403:6001, FT232R USB UART)", "/dev/ttyUSB0"},
                                {defaultLine(1), QString()}};
    // The default path of COM2 is /dev/ttyS1, so ttyS0 is offered under its own name.
    QTest::newRow("another number's default path is a port like any")
        << QList<SystemPort>{ttyS0} << 2 << QString()
        << QList<OfferedDevice>{{"/dev/ttyS0", "/dev/ttyS0"}, {defaultLine(2), QString()}};
    QTest::newRow("the settings name the default path: once, as the settings' entry")
        << QList<SystemPort>{ttyS0} << 1 << QStringLiteral("/dev/ttyS0")
        << QList<OfferedDevice>{{"/dev/ttyS0", "/dev/ttyS0"}};
    QTest::newRow("the settings name the default path the system does not list")
        << QList<SystemPort>{} << 1 << QStringLiteral("/dev/ttyS0")
        << QList<OfferedDevice>{{"/dev/ttyS0  (z kestro.ini)", "/dev/ttyS0"}};
    // Both text and device take the by-id name from stableNames in place of /dev/ttyUSB0, and the
    // adapter is still offered once.
    QTest::newRow("a listed adapter by its stable name, as the settings name it")
        << QList<SystemPort>{ftdiById, ttyS0} << 1 << byId
        << QList<OfferedDevice>{{byId + "  (USB 0403:6001, FT232R USB UART)", byId}, {defaultLine(1), QString()}};
    // modem is a link and not among the port's stableNames, so the text keeps the listed name
    // while the device stays as the settings give it. The two match only by following the link.
    QTest::newRow("a listed device the settings reach by another name")
        << QList<SystemPort>{port(acm)} << 3 << modem
        << QList<OfferedDevice>{{acm, modem}, {defaultLine(3), QString()}};
    QTest::newRow("a device the system does not list")
        << QList<SystemPort>{ftdi} << 2 << QStringLiteral("/dev/pts/7")
        << QList<OfferedDevice>{{"/dev/ttyUSB0  (USB 0403:6001, FT232R USB UART)", "/dev/ttyUSB0"},
                                {"/dev/pts/7  (z kestro.ini)", "/dev/pts/7"},
                                {defaultLine(2), QString()}};
#endif
}

void DeviceOfferTest::eachDeviceOnce()
{
    QFETCH(QList<SystemPort>, ports);
    QFETCH(int, number);
    QFETCH(QString, mapped);
    QFETCH(QList<OfferedDevice>, offer);

    // The number goes in as a port name such as "COM1", the form the keys of section Ports have.
    const QList<OfferedDevice> offered = offeredDevices(ports, QStringLiteral("COM%1").arg(number), mapped);

    // Both lists are flattened to "text -> device" lines, so that one comparison covers wording,
    // device, order and count, and a failure prints readable text. A default entry ends right
    // after the arrow.
    QStringList texts;
    for (const OfferedDevice& device : offered)
        texts << device.text + QStringLiteral(" -> ") + device.device;
    QStringList expected;
    for (const OfferedDevice& device : offer)
        expected << device.text + QStringLiteral(" -> ") + device.device;
    QCOMPARE(texts, expected);
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included below
// it.
QTEST_MAIN(DeviceOfferTest)
#include "tst_app_device_offer.moc"
