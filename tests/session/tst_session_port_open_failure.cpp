// The start box's text for a port that did not open: its first line names
// the kind of failure, the cause found by the port's diagnosis follows.
#include "serial/PortDiagnosis.h"
#include "serial/SerialLine.h"
#include "serial/SerialLineError.h"
#include "session/PortOpening.h"
#include "tests/support/DevicePty.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace norvane;
using norvane::test::DevicePty;

namespace {

// The refusal row diagnoses the port for a user with this id whose only group is this same id. The
// device there belongs to user 0 and group 20 with mode 0660, so neither the owner bits nor the
// group bits let that user in.
constexpr uint Nobody = 65534;
constexpr uint Dialout = 20;

const QString NotOpened = QStringLiteral("Nie można otworzyć portu szeregowego COM1.");
const QString HeldByAnother = QStringLiteral("Port szeregowy został już otwarty\nprzez inną aplikację.");

} // namespace

class PortOpenFailureText : public QObject {
    Q_OBJECT
private slots:
    void firstLineNamesTheKind_data();
    void firstLineNamesTheKind();
};

void PortOpenFailureText::firstLineNamesTheKind_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("cause"); // %1: the path tried
    QTest::newRow("missing") << "missing" << NotOpened << "Nie ma urządzenia %1 (COM1).";
    // The text goes on after the word for process, so the causes are compared as prefixes only.
    QTest::newRow("busy with a holder") << "held" << HeldByAnother << "Port %1 jest zajęty przez proces";
    // This path matches no branch in the test and is opened as it stands: the device opens but is
    // no terminal.
    QTest::newRow("refused setting") << "/dev/null" << NotOpened << "Nie można otworzyć %1: to nie jest terminal.";
    QTest::newRow("not a serial device") << "file" << NotOpened
                                         << "%1 (COM1) nie jest urządzeniem szeregowym, lecz zwykłym plikiem.";
    QTest::newRow("no permission") << "dialout" << NotOpened << "Brak uprawnień do %1: dołącz do grupy";
}

void PortOpenFailureText::firstLineNamesTheKind()
{
    QFETCH(QString, device);
    QFETCH(QString, firstLine);
    QFETCH(QString, cause);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    DevicePty pty;
    QVERIFY(pty.isValid());
    // Declared outside the branches so that it still holds the pty when openPort tries the same
    // path. Inside the "held" branch it would be destroyed too early and the port would be free
    // again.
    SerialLine holder;
    QString path = device;
    std::optional<PortOpenFailure> failure;
    if (device == "dialout") {
        // The kernel lets root through every mode: the refusal an ordinary
        // user meets is the diagnosis for that user.
        if (::geteuid() != 0)
            QSKIP("giving a device to another owner needs root");
        path = pty.slavePath();
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(::chown(name.constData(), 0, Dialout) == 0 && ::chmod(name.constData(), 0660) == 0);
        failure = portOpenFailure(
            SerialLineError("refused", diagnosePort(path, QStringLiteral("COM1"), PortUser{Nobody, {Nobody}})));
    } else {
        if (device == "missing") {
            path = folder.filePath("ttyUSB0");
        } else if (device == "file") {
            path = folder.filePath("file");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (device == "held") {
            path = pty.slavePath();
            holder.setDeviceResolver([path](const QString&) { return path; });
            holder.open();
        }
        SerialLine port;
        port.setDeviceName(QStringLiteral("COM1"));
        port.setDeviceResolver([path](const QString&) { return path; });
        failure = openPort(port);
    }
    QVERIFY(failure);

    const QStringList lines = portOpenErrorText(QStringLiteral("COM1"), *failure).split('\n');
    const int causeLine = int(firstLine.count('\n')) + 1;
    QCOMPARE(lines.mid(0, causeLine).join('\n'), firstLine);
    // Exactly one line may follow the kind, so a cause that is lost or split over two lines fails
    // here.
    QCOMPARE(lines.size(), causeLine + 1);
    QVERIFY2(lines.last().startsWith(cause.arg(path)), qPrintable(lines.last()));
}

QTEST_GUILESS_MAIN(PortOpenFailureText)
#include "tst_session_port_open_failure.moc"
