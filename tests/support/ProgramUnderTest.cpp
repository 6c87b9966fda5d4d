/*
 * Runs the real main window inside a test and gives the tests its settings file, its expected
 * Polish texts and checks of its state. The application is set up once, a settings file is written
 * where one is wanted, and then a ProgramUnderTest shows the window. The verify functions read the
 * window's controls, log and engine at that moment and wait for nothing, so a test must first let
 * the session reach the state it checks.
 */
#include "tests/support/ProgramUnderTest.h"
#include "app/ProgramIcon.h"

#include "tests/support/FolderContents.h"
#include "session/QtPolishTranslation.h"
#include "session/history/History.h"
#include "tests/support/SessionWaits.h"
#include "tests/support/SummaryLine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace norvane::test {

// Needs an existing application object, for applicationDirPath(), and belongs before the first
// ProgramUnderTest, so that the window is built under this name, translation and icon.
void setUpApplicationAsProgram()
{
    // The session log goes to the test's own folder, not the user's.
    qputenv("XDG_DATA_HOME", QDir(QCoreApplication::applicationDirPath()).filePath("data").toUtf8());
    QApplication::setApplicationName(QStringLiteral("norvane"));
    installQtPolishTranslation();
    QApplication::setWindowIcon(programIcon());
}

ProgramUnderTest::ProgramUnderTest()
{
    new SessionWaits(mainWindow.session(), &mainWindow);
    mainWindow.setDialogs(&folderDialog, &portDialog);
    mainWindow.show();
    if (!QTest::qWaitForWindowExposed(&mainWindow))
        qWarning("the main window was not exposed");
}

// The body runs before the members are destroyed, so the window closes while the dialogs handed to
// it still exist.
ProgramUnderTest::~ProgramUnderTest()
{
    mainWindow.close();
}

// The file lies beside the test executable, so test programs in one folder share it and must not
// run at the same time.
QString settingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kestro.ini");
}

void writeSettings(const QByteArray& content)
{
    QFile file(settingsPath());
    // A short write counts as failure too. qFatal ends the whole test program, as later tests
    // would otherwise run on wrong settings.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(settingsPath()));
}

void removeSettings()
{
    QFile::remove(settingsPath());
}

QByteArray readSettings()
{
    return fileContent(settingsPath());
}

// Paths are written as they are, without quoting. A map of COM1 to /dev/pts/3 adds "[Ports]" and
// "COM1=/dev/pts/3" at the end; an empty map leaves the section out altogether.
QByteArray standardSettings(const QString& workingFolder, const QMap<QString, QString>& ports, int baudRate)
{
    QByteArray text = "[Com]\nPortNo=1\nBaudRate=" + QByteArray::number(baudRate)
                      + "\nDataBits=8\nParity=E\nStopBits=1\n[Settings]\nDefaultDir=";
    text += workingFolder.toUtf8() + '\n';
    if (!ports.isEmpty()) {
        text += "[Ports]\n";
        for (auto it = ports.cbegin(); it != ports.cend(); ++it)
            text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    }
    return text;
}

// Trimming also removes a carriage return, so files with either kind of line end give the same
// list. Blank lines are dropped, and a missing file gives an empty list.
QStringList settingsLines()
{
    QStringList lines;
    for (const QByteArray& line : readSettings().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines;
}

QString settingsValue(const QString& section, const QString& key)
{
    QString current;
    for (const QString& line : settingsLines()) {
        if (line.startsWith(QLatin1Char('['))) {
            // For "[Com]" the bracket is at index 4, so 3 characters from index 1 give "Com".
            current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        // Only the first equals sign divides the line: "DefaultDir = /a=b" splits at index 11 and
        // yields "/a=b". Section and key match in any case, and the first match wins.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && current.compare(section, Qt::CaseInsensitive) == 0
            && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

// verifyIdle() compares these lines exactly, so the empty ones and the spaces at line ends count
// as much as the words.
QStringList idleLines()
{
    return {
        QString(),
        QStringLiteral("ABY ROZPOCZĄĆ:"),
        QString(),
        QStringLiteral("1. Kliknij przycisk \"...\" aby wybrać folder roboczy."),
        QString(),
        QStringLiteral("2. Upewnij się, czy urządzenie jest załączone "),
        QStringLiteral("    przed kliknięciem przycisku [Odczyt] "),
        QStringLiteral("    lub przycisku [Zapis]. "),
    };
}

QStringList readStartLines()
{
    return {
        QStringLiteral("> Gotowość do odczytu..."),
        QString(),
        QString(),
        QStringLiteral("UWAGA:"),
        QStringLiteral("   Jeżeli program nie odpowiada po wyborze"),
        QStringLiteral("   opcji \"FILES SAVE TO FL-1\" w urządzeniu ,"),
        QStringLiteral("   kliknij przycisk [Reset] lub zamknij"),
        QStringLiteral("   i ponownie uruchom program."),
    };
}

// The option named here is the device's side of the transfer: the device reads the files while the
// program writes them. readStartLines() has the opposite pair.
QStringList writeStartLines()
{
    return {
        QStringLiteral("> Gotowość do zapisu..."),
        QString(),
        QString(),
        QStringLiteral("UWAGA:"),
        QStringLiteral("   Jeżeli program nie odpowiada po wyborze"),
        QStringLiteral("   opcji \"FILES READ FROM FL-1\" w urządzeniu ,"),
        QStringLiteral("   kliknij przycisk [Reset] lub zamknij"),
        QStringLiteral("   i ponownie uruchom program."),
    };
}

namespace {

// Every control that a session locks, toolbar buttons first, then the menu items.
struct NamedControl {
    // Serves as the failure message of the checks, to tell which control was in the wrong state.
    const char* name;
    // QObject is the nearest base that buttons and menu actions share; isEnabled() sorts them out
    // again.
    QObject* control;
};

// Reset and close are left out on purpose of the checks: they must stay enabled during a session,
// and verifyControlsLocked() tests them separately.
QList<NamedControl> sessionLockedControls(const MainWindow& mainWindow)
{
    return {{"readButton", readButton(mainWindow)}, {"writeButton", writeButton(mainWindow)},
            {"portButton", portButton(mainWindow)}, {"chooseFolderButton", chooseFolderButton(mainWindow)},
            {"readAction", readAction(mainWindow)},         {"writeAction", writeAction(mainWindow)},
            {"portSettingsAction", portSettingsAction(mainWindow)}, {"workingFolderAction", workingFolderAction(mainWindow)},
            {"historyAction", historyAction(mainWindow)},           {"aboutAction", aboutAction(mainWindow)}};
}

} // namespace

// The control must be a widget or an action; for anything else the second cast gives null, which
// is then dereferenced.
bool isEnabled(const QObject* control)
{
    if (auto* widget = qobject_cast<const QWidget*>(control))
        return widget->isEnabled();
    return qobject_cast<const QAction*>(control)->isEnabled();
}

bool isNextStepLine(const QString& line)
{
    return line.startsWith(QStringLiteral("Co dalej: "));
}

QStringList linesBesideSummary(const MainWindow& mainWindow)
{
    QStringList lines;
    for (const QString& line : statusLog(mainWindow)->lines()) {
        if (!windowSummary(line).found && !isNextStepLine(line))
            lines << line;
    }
    return lines;
}

QString lastLineBesideSummary(const MainWindow& mainWindow)
{
    // With no lines left the index is -1, for which value() returns an empty string instead of
    // failing.
    return linesBesideSummary(mainWindow).value(linesBesideSummary(mainWindow).size() - 1);
}

void verifyIdle(const MainWindow& mainWindow, const QStringList& incompleteLines)
{
    QVERIFY(!mainWindow.serialLine().isOpen());
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
    QVERIFY(!sessionWaits(mainWindow).quietWaitRunning());
    for (const NamedControl& named : sessionLockedControls(mainWindow))
        QVERIFY2(isEnabled(named.control), named.name);
    QVERIFY(resetButton(mainWindow)->isEnabled());
    QVERIFY(resetAction(mainWindow)->isEnabled());
    QVERIFY(closeAction(mainWindow)->isEnabled());
    // isHidden() asks whether the bar itself was hidden, so a main window that is not on screen
    // cannot make this pass by accident.
    QVERIFY(progressBar(mainWindow)->isHidden());
    QCOMPARE(progressBar(mainWindow)->value(), 0);
    // Below them the summary of the session Reset ended, where one began,
    // and the next step after an answer that ended it (each checked apart).
    QStringList lines = statusLog(mainWindow)->lines();
    // The next step is taken off first because it stands below the summary. With 8 idle lines, 1
    // incomplete line, a summary and a next step, 11 lines shrink to 10 and then 9, which must
    // equal 8 + 1. At most one of each is removed, so a repeated one fails the comparison.
    if (!lines.isEmpty() && isNextStepLine(lines.constLast()))
        lines.removeLast();
    if (!lines.isEmpty() && windowSummary(lines.constLast()).found)
        lines.removeLast();
    QCOMPARE(lines, idleLines() + incompleteLines);
    QCOMPARE(recordLog(mainWindow)->count(), 0);
    QCOMPARE(engine(mainWindow).sessionState(), 0);
    QCOMPARE(engine(mainWindow).accumulatedLength(), 0);
}

QString incompleteLine(const QString& name, bool partKept)
{
    // One arg() call fills both places: "a.dat" gives "Niekompletny plik a.dat – zapisano jako
    // a.dat.partial".
    return partKept ? QStringLiteral("Niekompletny plik %1 – zapisano jako %1.partial").arg(name)
                    : QStringLiteral("Niekompletny plik %1 – nic nie zapisano").arg(name);
}

QString keptGenerationLine(const QString& workingFolder)
{
    const QList<norvane::history::Generation> generations = norvane::history::History(workingFolder).generations();
    // The substitute text names the folder, so a comparison with the window's line fails with a
    // readable reason, and last() is never called on an empty list.
    if (generations.isEmpty())
        return QStringLiteral("(no generation in %1)").arg(workingFolder);
    return QStringLiteral("Poprzednie pliki z danymi zachowano w %1").arg(QDir::toNativeSeparators(generations.last().path));
}

void verifyControlsLocked(const MainWindow& mainWindow)
{
    for (const NamedControl& named : sessionLockedControls(mainWindow))
        QVERIFY2(!isEnabled(named.control), named.name);
    QVERIFY(resetButton(mainWindow)->isEnabled());
    QVERIFY(resetAction(mainWindow)->isEnabled());
    QVERIFY(closeAction(mainWindow)->isEnabled());
}

void verifySessionLocked(const MainWindow& mainWindow, bool progressShown)
{
    QVERIFY(mainWindow.serialLine().isOpen());
    verifyControlsLocked(mainWindow);
    // isVisible() is true only when the main window is shown as well, so progressShown can be true
    // only for a window on screen.
    QCOMPARE(progressBar(mainWindow)->isVisible(), progressShown);
}

} // namespace norvane::test
