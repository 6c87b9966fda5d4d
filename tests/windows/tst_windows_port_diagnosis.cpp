// What stands in the way of a Windows port: no such port, another program
// holding it, or the driver's refusal, from the codes Windows gives.
#include "serial/PortDiagnosis.h"
#include "serial/SerialLine.h"
#include "serial/SerialLineError.h"
#include "serial/SystemPorts.h"

#include <QSerialPort>
#include <QtTest>

using namespace norvane;

// Checks the diagnosis by three ways in: diagnosePort() looks at a device before it is opened,
// diagnoseOpenFailure() turns a QSerialPort error into a problem and a sentence, and SerialLine
// throws a SerialLineError that carries the same kind of diagnosis. The first two take the device
// and also the port name it was chosen by, which some of the Polish sentences show in brackets.
// The enums travel as columns of the test tables, and for that they are declared as metatypes
// here.
Q_DECLARE_METATYPE(QSerialPort::SerialPortError)
Q_DECLARE_METATYPE(PortProblem)

namespace {

// A device every Windows has, standing in for a port that is there.
const QString PresentDevice = QStringLiteral("NUL");
// The tests need a machine that has no port of this number.
const QString MissingPort = QStringLiteral("COM97");

} // namespace

class WindowsPortDiagnosisTest : public QObject {
    Q_OBJECT

private slots:
    void lookWithoutOpening_data();
    void lookWithoutOpening();
    void openFailure_data();
    void openFailure();
    void missingPortOpenedForReal();
    void portNamesCompareWithoutCase();
    void dialogNumberMappedToAnyPort();
};

void WindowsPortDiagnosisTest::lookWithoutOpening_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QString>("reason");
    // A device that is there gives no problem and an empty reason.
    QTest::newRow("a device") << PresentDevice << PortProblem::None << QString();
    QTest::newRow("no such port") << MissingPort << PortProblem::NoDevice << "Nie ma urządzenia COM97 (COM1).";
    // The path exists, so mere existence is not enough to pass as a device.
    QTest::newRow("a folder") << "C:\\windows" << PortProblem::NotADevice
                              << "C:\\windows (COM1) nie jest urządzeniem szeregowym, lecz folderem.";
}

void WindowsPortDiagnosisTest::lookWithoutOpening()
{
    QFETCH(QString, device);
    QFETCH(PortProblem, problem);
    QFETCH(QString, reason);
    // With device COM97 and name COM1 the sentence reads "COM97 (COM1)": first what was looked
    // for, then the name it was chosen by.
    const PortDiagnosis diagnosis = diagnosePort(device, QStringLiteral("COM1"));
    QCOMPARE(diagnosis.problem, problem);
    // Opening may be tried only when the look found no problem at all.
    QCOMPARE(diagnosis.mayOpen, problem == PortProblem::None);
    QCOMPARE(diagnosis.reason, reason);
}

// wine has no driver to refuse an open: the errors are handed in as
// QSerialPort reports Windows' codes.
void WindowsPortDiagnosisTest::openFailure_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ERROR_FILE_NOT_FOUND") << QSerialPort::DeviceNotFoundError << PortProblem::NoDevice
                                          << "Nie ma urządzenia NUL (COM14).";
    // A port in use has a sentence of its own, without the system's text or the name COM14.
    QTest::newRow("ERROR_ACCESS_DENIED") << QSerialPort::PermissionError << PortProblem::InUse
                                         << "Port NUL jest zajęty przez inny program.";
    // This row and the next share a result: what is neither a missing device nor a refused access
    // becomes SystemError, with the system's own text after the colon.
    QTest::newRow("any other code") << QSerialPort::UnknownError << PortProblem::SystemError
                                       << "Nie można otworzyć NUL: Urządzenie nie działa.";
    QTest::newRow("ERROR_DEVICE_REMOVED") << QSerialPort::ResourceError << PortProblem::SystemError
                                          << "Nie można otworzyć NUL: Urządzenie nie działa.";
}

void WindowsPortDiagnosisTest::openFailure()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(PortProblem, problem);
    QFETCH(QString, reason);
    // NUL exists, yet DeviceNotFoundError still has to give NoDevice: the error of the failed open
    // decides, not a second look at the device.
    const PortDiagnosis diagnosis =
        diagnoseOpenFailure(PresentDevice, QStringLiteral("COM14"), error, QStringLiteral("Urządzenie nie działa."));
    // Holds for every row, since the open has already failed.
    QVERIFY(!diagnosis.mayOpen);
    QCOMPARE(diagnosis.problem, problem);
    QCOMPARE(diagnosis.reason, reason);
}

void WindowsPortDiagnosisTest::missingPortOpenedForReal()
{
    // A real open, which shows that QSerialPort itself reports a missing port by an error that
    // leads to NoDevice.
    QSerialPort port(MissingPort);
    QVERIFY(!port.open(QIODevice::ReadWrite));
    // The system's text is handed over as well but does not appear in the sentence for a missing
    // port.
    const PortDiagnosis diagnosis = diagnoseOpenFailure(MissingPort, QStringLiteral("COM1"), port.error(), port.errorString());
    QCOMPARE(diagnosis.problem, PortProblem::NoDevice);
    QCOMPARE(diagnosis.reason, QStringLiteral("Nie ma urządzenia COM97 (COM1)."));
}

void WindowsPortDiagnosisTest::portNamesCompareWithoutCase()
{
    // The device prefix goes and the letters become capitals, so "\\.\com14" and "COM14" count as
    // one port.
    QCOMPARE(canonicalDevicePath(QStringLiteral("\\\\.\\com14")), QStringLiteral("COM14"));
    QCOMPARE(canonicalDevicePath(QStringLiteral("Com14")), canonicalDevicePath(QStringLiteral("COM14")));
    // COM1 is the beginning of COM14, so a comparison of beginnings would mix up the two.
    QVERIFY(canonicalDevicePath(QStringLiteral("COM1")) != canonicalDevicePath(QStringLiteral("COM14")));
}

// [Ports] COM1=COM97: the line opens the port the settings name, and its
// failure names both.
void WindowsPortDiagnosisTest::dialogNumberMappedToAnyPort()
{
    SerialLine line;
    line.setDeviceName(QStringLiteral("COM1"));
    // An empty answer means that the settings map nothing for this name.
    line.setDeviceResolver([](const QString& name) { return name == "COM1" ? MissingPort : QString(); });
    // The mapping is applied when the path is asked for; no open is needed first.
    QCOMPARE(line.devicePath(), MissingPort);
    try {
        line.open();
        QFAIL("opened a port that is not there");
    } catch (const SerialLineError& error) {
        // The line's exception carries the full diagnosis, so a caller gets the problem's kind as
        // well as the sentence.
        QCOMPARE(error.diagnosis().problem, PortProblem::NoDevice);
        QCOMPARE(error.diagnosis().reason, QStringLiteral("Nie ma urządzenia COM97 (COM1)."));
    }
    // Replaces the earlier mapping. With an empty answer the line falls back to the name it was
    // given.
    line.setDeviceResolver([](const QString&) { return QString(); });
    QCOMPARE(line.devicePath(), QStringLiteral("COM1"));
}

QTEST_GUILESS_MAIN(WindowsPortDiagnosisTest)
#include "tst_windows_port_diagnosis.moc"
