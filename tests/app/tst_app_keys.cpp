// The keyboard: the menus' letters, the commands' keys shown in the menus,
// F10, and the keys that must start nothing; idle and during a session, where
// a locked command stays locked whatever key asks for it.
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OperatorKeys.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace norvane;
using namespace norvane::test;

namespace {

// What a key did.
enum class Outcome { Nothing, ReadStarted, WriteStarted, Idle, PortDialog, FolderDialog, Closed, FileMenu, ActionMenu };

// An action without a shortcut gives its text and a bare tab, so the expected list shows a missing
// key as plainly as a wrong one.
QString shownText(const QAction* action)
{
    return action->text() + QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
}

} // namespace

// Makes Outcome usable as a test data column. It stands at global scope, after the enum, because
// the macro specialises a Qt template.
Q_DECLARE_METATYPE(Outcome)

class Keys : public ProgramFixture {
    Q_OBJECT

public:
    // Each row of the key table runs against a freshly built program: the test optionally starts a
    // read session, notes the status log, presses one key and checks the single outcome named in
    // the row. Boxes are part of that outcome, since one that was not expected fails the row just
    // as a missing one does.
    Keys()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void menusShowLettersAndKeys();
    void keyRunsItsCommand_data();
    void keyRunsItsCommand();
};

void Keys::menusShowLettersAndKeys()
{
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    QStringList menus;
    QStringList items;
    // Gathers the items of all menus into one flat list in menu order, so an item that is added,
    // dropped or moved fails the comparison. Separators are left out.
    for (QAction* menuAction : program.mainWindow.menuBar()->actions()) {
        menus << menuAction->text();
        for (const QAction* item : menuAction->menu()->actions()) {
            if (!item->isSeparator())
                items << shownText(item);
        }
    }
    QCOMPARE(menus, (QStringList{"&Plik", "&Akcja", "&Ustawienia", "Pomo&c"}));
    QCOMPARE(items, (QStringList{"&Otwórz folder roboczy\t", "&Zamknij\tCtrl+Q", "&Odczyt\tF5", "&Zapis\tF6", "&Reset\tF8",
                                 "&Port szeregowy...\tCtrl+P", "&Folder roboczy...\tCtrl+F", "Poprzednie &kopie...\t",
                                 "&O programie...\t"}));
    // The toolbar keeps its captions, and its buttons still take no focus.
    QCOMPARE(readButton(program.mainWindow)->text(), QStringLiteral("  Odczyt  "));
    QCOMPARE(resetButton(program.mainWindow)->text(), QStringLiteral("Reset"));
    // A button with focus would be pressed by Space; NoFocus is what lets the Space and Enter rows
    // below expect nothing.
    for (QToolButton* button : {readButton(program.mainWindow), writeButton(program.mainWindow),
                                resetButton(program.mainWindow), portButton(program.mainWindow)})
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

void Keys::keyRunsItsCommand_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inSession");
    QTest::addColumn<Outcome>("outcome");

    // One key with its two expected outcomes, one for the idle window and one during a session.
    struct Row {
        const char* name;
        QKeyCombination key;
        Outcome idle;
        Outcome session;
    };
    // The plain letters are the menu letters without Alt, which must start nothing. F8 expects
    // Idle in both columns: it ends a session and changes nothing when none is running.
    const Row rows[] = {
        {"F5", Qt::Key_F5, Outcome::ReadStarted, Outcome::Nothing},
        {"F6", Qt::Key_F6, Outcome::WriteStarted, Outcome::Nothing},
        {"F8", Qt::Key_F8, Outcome::Idle, Outcome::Idle},
        {"Ctrl+P", Qt::CTRL | Qt::Key_P, Outcome::PortDialog, Outcome::Nothing},
        {"Ctrl+F", Qt::CTRL | Qt::Key_F, Outcome::FolderDialog, Outcome::Nothing},
        {"Ctrl+Q", Qt::CTRL | Qt::Key_Q, Outcome::Closed, Outcome::Closed},
        {"F10", Qt::Key_F10, Outcome::FileMenu, Outcome::FileMenu},
        {"Alt+A", Qt::ALT | Qt::Key_A, Outcome::ActionMenu, Outcome::ActionMenu},
        {"Space", Qt::Key_Space, Outcome::Nothing, Outcome::Nothing},
        {"Enter", Qt::Key_Return, Outcome::Nothing, Outcome::Nothing},
        {"O", Qt::Key_O, Outcome::Nothing, Outcome::Nothing},
        {"Z", Qt::Key_Z, Outcome::Nothing, Outcome::Nothing},
        {"R", Qt::Key_R, Outcome::Nothing, Outcome::Nothing},
        {"P", Qt::Key_P, Outcome::Nothing, Outcome::Nothing},
    };
    // Two rows for each key, 28 from the 14 entries. The key travels as one int with its
    // modifiers, and the test splits it again.
    for (const Row& row : rows) {
        QTest::addRow("%s, idle", row.name) << row.key.toCombined() << false << row.idle;
        QTest::addRow("%s, session", row.name) << row.key.toCombined() << true << row.session;
    }
}

void Keys::keyRunsItsCommand()
{
    QFETCH(int, key);
    QFETCH(bool, inSession);
    QFETCH(Outcome, outcome);

    ModalAnswerer operatorAtBoxes;
    // Queued only where a dialog is expected, because a step not used up fails the last check of
    // the test.
    if (outcome == Outcome::PortDialog || outcome == Outcome::FolderDialog)
        operatorAtBoxes.thenDialog("Anuluj");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // Shortcuts reach the active window, so a key pressed earlier could be lost and pass for
    // "nothing happened".
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    if (inSession) {
        QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
        QVERIFY(mainWindow.serialLine().isOpen());
    }
    // Taken after the session has started, so its own start lines do not count as an effect of the
    // key.
    const QStringList linesBefore = statusLog(mainWindow)->lines();

    const QKeyCombination pressed = QKeyCombination::fromCombined(key);
    pressKey(&mainWindow, pressed.key(), pressed.keyboardModifiers());

    switch (outcome) {
    case Outcome::Nothing:
        QVERIFY(mainWindow.isVisible());
        // Compared with inSession rather than false: a key that does nothing must not end a
        // running session either.
        QCOMPARE(mainWindow.serialLine().isOpen(), inSession);
        QCOMPARE(statusLog(mainWindow)->lines(), linesBefore);
        // The session here was started by the read button, so write mode would mean that the key
        // had switched it.
        QVERIFY(!engine(mainWindow).writeMode());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        if (inSession)
            NORVANE_CHECK(verifySessionLocked(mainWindow));
        break;
    case Outcome::ReadStarted:
    case Outcome::WriteStarted:
        NORVANE_CHECK(verifySessionLocked(mainWindow));
        QCOMPARE(engine(mainWindow).writeMode(), outcome == Outcome::WriteStarted);
        QCOMPARE(statusLog(mainWindow)->lines(), outcome == Outcome::WriteStarted ? writeStartLines() : readStartLines());
        break;
    case Outcome::Idle:
        NORVANE_CHECK(verifyIdle(mainWindow));
        break;
    case Outcome::PortDialog:
    case Outcome::FolderDialog:
        // The dialog was opened and cancelled while the key press was being handled, so its record
        // is complete here.
        QCOMPARE(operatorAtBoxes.seen().size(), 1);
        QCOMPARE(operatorAtBoxes.seen().constFirst().className,
                 outcome == Outcome::PortDialog ? QStringLiteral("norvane::PortDialog")
                                                : QStringLiteral("norvane::FolderDialog"));
        break;
    case Outcome::Closed:
        QVERIFY(!mainWindow.isVisible());
        // Closing during a session must release the port as well as the window.
        QVERIFY(!mainWindow.serialLine().isOpen());
        break;
    case Outcome::FileMenu:
    case Outcome::ActionMenu: {
        const char* name = outcome == Outcome::FileMenu ? "fileMenu" : "actionMenu";
        // Waited for, as the popup may open a few events after the key.
        QTRY_COMPARE(QApplication::activePopupWidget(), namedPart<QMenu>(&mainWindow, name));
        // Opening a menu runs nothing by itself.
        QApplication::activePopupWidget()->close();
        QCOMPARE(mainWindow.serialLine().isOpen(), inSession);
        break;
    }
    }
    // The other outcomes must come about without any box, including the start of the session.
    if (outcome != Outcome::PortDialog && outcome != Outcome::FolderDialog)
        QVERIFY(operatorAtBoxes.seen().isEmpty());
    QCOMPARE(operatorAtBoxes.stepsLeft(), 0);
}

QTEST_MAIN(Keys)
#include "tst_app_keys.moc"
