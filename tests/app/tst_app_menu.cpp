// The menu items: each does what its toolbar button does and is enabled and
// disabled together with it; the About box.
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OperatorKeys.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "app/AboutBox.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QUrl>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

// Runs the program's main window against a test device and checks its menu. The table of pairs
// drives two tests: one triggers each item and each button as a row of its own and expects the
// same result from both, the other compares their enabled state before, during and after a
// session. The remaining tests cover the About box, the opening of the working folder and the
// folder hint. A modal box blocks the call that opens it, so a test queues its answers first, then
// creates the program, then triggers, and compares what it noted once the call has returned.
enum class Command { Read, Write, Reset, PortDialog, FolderDialog };

// Clicks the toolbar button or "..." by its name, or picks the menu item.
void triggerNamed(MainWindow& mainWindow, const QString& name)
{
    // The two maps share no name, so the name alone decides between a click and a trigger. A name
    // in neither map yields a null action that is then dereferenced; pass only the ten names
    // listed here.
    const QMap<QString, QAbstractButton*> buttons{{"readButton", readButton(mainWindow)},
                                                  {"writeButton", writeButton(mainWindow)},
                                                  {"resetButton", resetButton(mainWindow)},
                                                  {"portButton", portButton(mainWindow)},
                                                  {"chooseFolderButton", chooseFolderButton(mainWindow)}};
    const QMap<QString, QAction*> items{{"readAction", readAction(mainWindow)},
                                        {"writeAction", writeAction(mainWindow)},
                                        {"resetAction", resetAction(mainWindow)},
                                        {"portSettingsAction", portSettingsAction(mainWindow)},
                                        {"workingFolderAction", workingFolderAction(mainWindow)}};
    if (buttons.contains(name))
        QTest::mouseClick(buttons.value(name), Qt::LeftButton);
    else
        items.value(name)->trigger();
}

// Plain C strings, because the names also serve as row names and as QVERIFY2 messages, which take
// const char*.
struct Pair {
    const char* item;
    const char* button;
};

// A new pair also needs its names in triggerNamed() and control(), and its own branch in
// itemDoesWhatItsButtonDoes_data(), where an item not listed counts as the folder dialog.
const Pair Pairs[] = {{"readAction", "readButton"},
                      {"writeAction", "writeButton"},
                      {"resetAction", "resetButton"},
                      {"portSettingsAction", "portButton"},
                      {"workingFolderAction", "chooseFolderButton"}};

// Returns QObject because that is the base that buttons and actions have in common. An unknown
// name gives null.
QObject* control(MainWindow& mainWindow, const QString& name)
{
    const QMap<QString, QObject*> controls{
        {"readButton", readButton(mainWindow)},   {"writeButton", writeButton(mainWindow)},
        {"resetButton", resetButton(mainWindow)},   {"portButton", portButton(mainWindow)},
        {"chooseFolderButton", chooseFolderButton(mainWindow)},           {"readAction", readAction(mainWindow)},
        {"writeAction", writeAction(mainWindow)},             {"resetAction", resetAction(mainWindow)},
        {"portSettingsAction", portSettingsAction(mainWindow)}, {"workingFolderAction", workingFolderAction(mainWindow)}};
    return controls.value(name);
}

// Stands in for the desktop's file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    // Has to be a slot: QDesktopServices finds it by the name "open" through the meta-object, not
    // through a pointer.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows.
class Menu : public ProgramFixture {
    Q_OBJECT

public:
    Menu()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void itemDoesWhatItsButtonDoes_data();
    void itemDoesWhatItsButtonDoes();
    void itemIsEnabledWithItsButton_data();
    void itemIsEnabledWithItsButton();
    void aboutBoxShowsTitleTextAndIcon();
    void openWorkingFolder_data();
    void openWorkingFolder();
    void workingFolderHintShowsTheWholePath();
    void aboutBoxKeys_data();
    void aboutBoxKeys();
};

// Five pairs make ten rows: "readAction" and "readButton", for example, both carry Command::Read
// and so must pass the same checks.
void Menu::itemDoesWhatItsButtonDoes_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<Command>("command");
    for (const Pair& pair : Pairs) {
        const auto command = QString::fromLatin1(pair.item) == "readAction"          ? Command::Read
                             : QString::fromLatin1(pair.item) == "writeAction"         ? Command::Write
                             : QString::fromLatin1(pair.item) == "resetAction"         ? Command::Reset
                             : QString::fromLatin1(pair.item) == "portSettingsAction" ? Command::PortDialog
                                                                                  : Command::FolderDialog;
        QTest::newRow(pair.item) << QString::fromLatin1(pair.item) << command;
        QTest::newRow(pair.button) << QString::fromLatin1(pair.button) << command;
    }
}

void Menu::itemDoesWhatItsButtonDoes()
{
    QFETCH(QString, trigger);
    QFETCH(Command, command);

    // Written before the program is created, so that it starts with these settings. StopBits is
    // left out on purpose and checked at the end.
    if (command == Command::FolderDialog) {
        // Only some keys: the save that follows the dialog writes all of them.
        writeSettings("[Com]\nPortNo=1\nBaudRate=9600\n[Ports]\nCOM1=" + m_device->slavePath().toUtf8()
                      + "\n[Settings]\nDefaultDir=" + m_folder->path().toUtf8() + "\n");
    }
    ModalAnswerer operatorAtBoxes;
    // These two commands open a dialog that would otherwise wait for an operator. The others queue
    // no answer.
    if (command == Command::PortDialog || command == Command::FolderDialog)
        operatorAtBoxes.thenDialog("Anuluj");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // Reset needs a session to end. With the line open first, the hang-up checked below can be put
    // down to the reset.
    if (command == Command::Reset) {
        writeButton(mainWindow)->click();
        QVERIFY(mainWindow.serialLine().isOpen());
    }

    triggerNamed(mainWindow, trigger);

    switch (command) {
    case Command::Read:
        NORVANE_CHECK(verifySessionLocked(mainWindow));
        QCOMPARE(statusLog(mainWindow)->lines(), readStartLines());
        // The write mode tells the two kinds of session apart, since both lock the window in the
        // same way.
        QVERIFY(!engine(mainWindow).writeMode());
        QVERIFY(operatorAtBoxes.seen().isEmpty());
        break;
    case Command::Write:
        NORVANE_CHECK(verifySessionLocked(mainWindow));
        QCOMPARE(statusLog(mainWindow)->lines(), writeStartLines());
        QVERIFY(engine(mainWindow).writeMode());
        QVERIFY(operatorAtBoxes.seen().isEmpty());
        break;
    case Command::Reset:
        NORVANE_CHECK(verifyIdle(mainWindow));
        QVERIFY(m_device->hungUp());
        break;
    case Command::PortDialog:
        QCOMPARE(operatorAtBoxes.seen().size(), 1);
        QCOMPARE(operatorAtBoxes.seen().constFirst().className, QStringLiteral("norvane::PortDialog"));
        QCOMPARE(operatorAtBoxes.seen().constFirst().caption,
                 QStringLiteral("Ustawienia portu szeregowego"));
        break;
    case Command::FolderDialog:
        QCOMPARE(operatorAtBoxes.seen().size(), 1);
        QCOMPARE(operatorAtBoxes.seen().constFirst().className, QStringLiteral("norvane::FolderDialog"));
        QCOMPARE(operatorAtBoxes.seen().constFirst().caption,
                 QStringLiteral("Przeglądanie w poszukiwaniu folderu"));
        // BaudRate was in the file and must survive. StopBits was not, so finding it shows that
        // the save ran although the dialog was left with Anuluj.
        QCOMPARE(settingsValue("Com", "BaudRate"), QStringLiteral("9600"));
        QCOMPARE(settingsValue("Com", "StopBits"), QStringLiteral("1"));
        QCOMPARE(settingsValue("Settings", "DefaultDir"), m_folder->path());
        break;
    }
    // A queued answer left over would mean that an expected dialog never came up.
    QCOMPARE(operatorAtBoxes.stepsLeft(), 0);
}

void Menu::itemIsEnabledWithItsButton_data()
{
    QTest::addColumn<bool>("writeSession");
    QTest::newRow("read session") << false;
    QTest::newRow("write session") << true;
}

void Menu::itemIsEnabledWithItsButton()
{
    QFETCH(bool, writeSession);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    // A failed check returns from the lambda only, not from the test, hence the NORVANE_CHECK
    // around each call.
    const auto verifyPairs = [&mainWindow](bool sessionLocked) {
        for (const Pair& pair : Pairs) {
            const bool alwaysEnabled = QByteArray(pair.item) == "resetAction";
            // Reset stays available during a session, as it is the way out of it. With
            // sessionLocked true, "resetAction" gives true and "writeAction" gives false; when
            // idle, both give true.
            const bool expected = alwaysEnabled || !sessionLocked;
            QVERIFY2(isEnabled(control(mainWindow, pair.item)) == expected, pair.item);
            QVERIFY2(isEnabled(control(mainWindow, pair.button)) == expected, pair.button);
        }
        QCOMPARE(aboutAction(mainWindow)->isEnabled(), !sessionLocked);
        QVERIFY(closeAction(mainWindow)->isEnabled());
    };

    NORVANE_CHECK(verifyPairs(false));
    triggerNamed(mainWindow, writeSession ? "writeButton" : "readButton");
    // Makes sure that a session really runs before the locked state is checked.
    QVERIFY(mainWindow.serialLine().isOpen());
    NORVANE_CHECK(verifyPairs(true));
    triggerNamed(mainWindow, "resetAction");
    NORVANE_CHECK(verifyPairs(false));
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

void Menu::aboutBoxShowsTitleTextAndIcon()
{
    ModalAnswerer operatorAtBoxes;
    QString title;
    QString maker;
    QString version;
    QString settingsFile;
    QString sessionLog;
    bool hasIcon = false;
    QStringList cut;
    int width = 0;
    int awayFromCentre = -1;
    QWidget* owner = nullptr;
    QWidget* firstFocus = nullptr;
    // The box is read while it is open and the values are copied into the locals, which are
    // compared only after it has closed. Returning false leaves the step to be tried again,
    // returning true ends it.
    operatorAtBoxes.then([&](QWidget* modal) {
        auto* box = qobject_cast<AboutBox*>(modal);
        if (!box)
            return true;
        // QApplication::focusWidget() knows only the active window's focus, so reading it earlier
        // would miss the OK button.
        if (!box->isActiveWindow())
            return false;
        title = box->title->text();
        maker = box->maker->text();
        version = box->version->text();
        settingsFile = box->settingsPath->text();
        sessionLog = box->sessionLogPath->text();
        hasIcon = !box->icon->pixmap().isNull();
        // A label narrower than its size hint does not show its whole text. Collecting the texts
        // makes a failure name the labels concerned.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->width() < label->sizeHint().width())
                cut.append(label->text());
        }
        width = box->width();
        awayFromCentre = offCentre(box);
        owner = box->parentWidget();
        // Used as a flag: non-null if OK had the focus. It is not dereferenced after the box has
        // closed.
        firstFocus = QApplication::focusWidget() == box->ok ? box : nullptr;
        // Comes last because it closes the box and lets the trigger() below return.
        box->ok->click();
        return true;
    });
    ProgramUnderTest program;

    aboutAction(program.mainWindow)->trigger();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(operatorAtBoxes.seen().constFirst().caption, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(title, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(maker, QStringLiteral("Quillmark"));
    QCOMPARE(version, QStringLiteral("Wersja 1.0.0.1"));
    QCOMPARE(settingsFile, QStringLiteral("Plik ustawień: ") + QDir::toNativeSeparators(settingsPath()));
    QCOMPARE(sessionLog, QStringLiteral("Dziennik sesji: ") + program.mainWindow.session().log().path());
    QVERIFY2(hasIcon, "the About box shows the application icon");
    QCOMPARE(cut, QStringList());
    // A title bar that centres the caption between its icon and buttons needs
    // about the caption's width again beside it.
    QFont captionFont = QApplication::font();
    captionFont.setBold(true);
    // With a caption 150 pixels wide in bold, the box must be at least 300 pixels wide.
    QVERIFY2(width >= 2 * QFontMetrics(captionFont).horizontalAdvance("Quillmark Norvane"),
             qPrintable(QString("only %1 px wide").arg(width)));
    QVERIFY2(awayFromCentre <= 1, qPrintable(QString("off centre by %1 px").arg(awayFromCentre)));
    QCOMPARE(owner, &program.mainWindow);
    QVERIFY2(firstFocus, "OK has the first focus");
}

// "Otwórz folder roboczy" hands the working folder to the desktop's file
// manager, idle and during a session alike.
void Menu::openWorkingFolder_data()
{
    QTest::addColumn<bool>("inSession");
    QTest::newRow("idle") << false;
    QTest::newRow("during a session") << true;
}

void Menu::openWorkingFolder()
{
    QFETCH(bool, inSession);

    UrlCatcher catcher;
    // Catches file URLs inside the test, so no real file manager starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Runs on every exit, including the early return of a failed check. Being declared after the
    // catcher, it removes the handler before the catcher is destroyed.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    if (inSession)
        readButton(mainWindow)->click();
    QCOMPARE(mainWindow.serialLine().isOpen(), inSession);
    auto* open = namedPart<QAction>(&mainWindow, "openFolderAction");
    QVERIFY(open->isEnabled());

    open->trigger();

    // Comparing the whole list also proves that the folder was opened exactly once.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(m_folder->path())});
    QVERIFY(operatorAtBoxes.seen().isEmpty());
    // Opening the folder must neither end a running session nor start one.
    QCOMPARE(mainWindow.serialLine().isOpen(), inSession);
}

void Menu::workingFolderHintShowsTheWholePath()
{
    // Several levels, spaces and a Polish letter make a path long enough to tell a full hint from
    // a shortened one.
    const QString deep = m_folder->path() + QStringLiteral("/kasa/2026/grudzień/kopia zapasowa po inwentaryzacji");
    QVERIFY(QDir().mkpath(deep));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("OK", selectFolder(deep));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // Before any choice the hint shows the folder from the settings, so the later comparison
    // proves that it changed.
    QCOMPARE(workingFolderEdit(mainWindow)->toolTip(),
             QStringLiteral("Folder roboczy: ") + QDir::toNativeSeparators(m_folder->path()));

    chooseFolderButton(mainWindow)->click();

    QCOMPARE(workingFolderEdit(mainWindow)->text(), deep);
    QCOMPARE(workingFolderEdit(mainWindow)->toolTip(), QStringLiteral("Folder roboczy: ") + deep);
}

void Menu::aboutBoxKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void Menu::aboutBoxKeys()
{
    QFETCH(int, key);

    ModalAnswerer operatorAtBoxes;
    bool closed = false;
    operatorAtBoxes.then([&](QWidget* modal) {
        // Waits for activation, so that the key reaches a box that is ready for keyboard input.
        if (!modal->isActiveWindow())
            return false;
        pressKey(modal, Qt::Key(key));
        // Read straight after the key press: the key itself must have closed the box.
        closed = !modal->isVisible();
        return true;
    });
    ProgramUnderTest program;

    aboutAction(program.mainWindow)->trigger();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QVERIFY(closed);
}

// Supplies main() with a QApplication. The .moc include that follows is needed because the
// Q_OBJECT classes are defined in a .cpp file.
QTEST_MAIN(Menu)
#include "tst_app_menu.moc"
