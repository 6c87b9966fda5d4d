#include "app/MainWindow.h"

#include "app/CenterOnDesktop.h"
#include "app/DisplayFrame.h"
#include "app/ErrorBox.h"
#include "app/FolderDialog.h"
#include "app/FormFont.h"
#include "app/HistoryDialog.h"
#include "app/LogView.h"
#include "app/MessageBoxes.h"
#include "app/PacedProgress.h"
#include "app/PortDialog.h"
#include "app/ProgramIcon.h"
#include "app/SessionControls.h"
#include "app/WindowAttention.h"
#include "app/WindowSettings.h"
#include "session/ProgressSteps.h"
#include "settings/RangedSetting.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

// The images live in this library's resource; it must be registered by hand.
static void registerImages()
{
    // Stands outside the namespace because the macro declares a function that is defined at global
    // scope; inside norvane it would not be found when linking.
    Q_INIT_RESOURCE(resources);
}

namespace norvane {

namespace {

constexpr int ClientWidth = 448;
constexpr int ClientHeight = 359;

// An empty widget of fixed width, used as a plain gap between groups of tool buttons where a
// toolbar separator could draw a line.
QWidget* separator(QWidget* parent, int width)
{
    auto* gap = new QWidget(parent);
    gap->setFixedWidth(width);
    return gap;
}

LogView* newLineLog(DisplayFrame& frame, QWidget* parent, int left, int top, int width, int height, bool wordWrap)
{
    auto* log = new LogView(frame, parent);
    // The geometry is set before word wrap is turned on, because setWordWrap() measures the box to
    // learn the width at which lines break.
    log->setGeometry(left, top, width, height);
    log->setWordWrap(wordWrap);
    return log;
}

} // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                               | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                               | Qt::WindowCloseButtonHint)
    , m_session(m_serialLine, [this](const std::function<void()>& event) { runSessionEvent(event); })
{
    registerImages();
    setWindowTitle(ApplicationTitle);
    setWindowIcon(programIcon());
    setFont(formFont());

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    m_frame = new DisplayFrame(this);
    m_attention = new WindowAttention(this);

    buildActions();
    buildToolBar();
    buildControls();
    buildMenu();
    // The toolbar takes no focus, so the first focus is the working-folder box.
    m_workingFolderEdit->setFocus();

    m_sessionControls = new SessionControls(
        m_serialLine, m_session,
        {this, m_workingFolderEdit, m_statusLog, m_recordLog, m_progress, m_attention,
         {m_readAction, m_writeAction, m_portSettingsAction, m_workingFolderAction, m_historyAction, m_aboutAction}},
        this);
    m_settings = std::make_unique<WindowSettings>(this, m_serialLine, m_session, m_workingFolderEdit);

    m_session.engine().setRecordLogging(true);
    runShowingErrorBox(this, [this] {
        m_settings->startUp();
        m_sessionControls->resetSession();
    });
}

// Defined here, where WindowSettings is a complete type, as deleting m_settings requires.
MainWindow::~MainWindow() = default;

void MainWindow::runCommandHandler(const std::function<void()>& handler)
{
    runShowingErrorBox(this, [this, &handler] {
        try {
            handler();
        } catch (const std::exception& error) {
            m_session.recordError(QString::fromUtf8(error.what()));
            throw;
        }
    });
}

void MainWindow::runSessionEvent(const std::function<void()>& event)
{
    try {
        event();
    } catch (const std::exception& error) {
        m_attention->request();
        showErrorBox(this, QString::fromUtf8(error.what()));
    }
}

void MainWindow::setDialogs(FolderDialog* folderDialog, PortDialog* portDialog)
{
    // Only the pointers are kept, and the commands dereference them without a check, so both
    // dialogs must be set by then and outlive their use.
    m_folderDialog = folderDialog;
    m_portDialog = portDialog;
}

QAction* MainWindow::addCommand(const char* name, const QString& caption, std::function<void()> command)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] { runCommandHandler(command); });
    return action;
}

void MainWindow::buildActions()
{
    // Each item has its letter; the commands an operator repeats have keys of
    // their own, which do nothing while the item is disabled.
    m_openFolderAction = addCommand("openFolderAction", QStringLiteral("&Otwórz folder roboczy"), [this] {
        const QString folder = m_workingFolderEdit->text();
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            throw std::runtime_error(
                QStringLiteral("Nie można otworzyć folderu roboczego %1").arg(QDir::toNativeSeparators(folder)).toStdString());
    });
    m_closeAction = addCommand("closeAction", QStringLiteral("&Zamknij"), [this] { close(); });
    m_readAction = addCommand("readAction", QStringLiteral("&Odczyt"), [this] { m_sessionControls->startReadSession(); });
    m_writeAction = addCommand("writeAction", QStringLiteral("&Zapis"), [this] { m_sessionControls->startWriteSession(); });
    m_resetAction = addCommand("resetAction", QStringLiteral("&Reset"), [this] { m_sessionControls->requestReset(); });
    m_portSettingsAction = addCommand("portSettingsAction", QStringLiteral("&Port szeregowy..."),
                                      [this] { m_settings->choosePortSettings(*m_portDialog); });
    m_workingFolderAction = addCommand("workingFolderAction", QStringLiteral("&Folder roboczy..."),
                                       [this] { m_settings->chooseWorkingFolder(*m_folderDialog); });
    m_historyAction = addCommand("historyAction", QStringLiteral("Poprzednie &kopie..."), [this] {
        HistoryDialog dialog(m_workingFolderEdit->text(), readRangedSetting(settingsFilePath(), settingskeys::Keep).value, this);
        centerOnDesktop(&dialog);
        dialog.exec();
    });
    m_aboutAction = addCommand("aboutAction", QStringLiteral("&O programie..."), [this] {
        showAboutBox(this, settingsFilePath(), m_session.log().path());
    });

    m_closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_readAction->setShortcut(QKeySequence(Qt::Key_F5));
    m_writeAction->setShortcut(QKeySequence(Qt::Key_F6));
    m_resetAction->setShortcut(QKeySequence(Qt::Key_F8));
    m_portSettingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_workingFolderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    // How the toolbar shows four of them: the menu has no images.
    auto onToolBar = [](QAction* action, const QString& caption, const char* image, const QString& hint) {
        action->setIconText(caption);
        action->setIcon(QIcon(QStringLiteral(":/images/") + QLatin1String(image)));
        action->setIconVisibleInMenu(false);
        action->setToolTip(hint);
    };
    onToolBar(m_readAction, QStringLiteral("  Odczyt  "), "read.png", QStringLiteral("Odczyt danych z urządzenia"));
    onToolBar(m_writeAction, QStringLiteral("Zapis"), "write.png", QStringLiteral("Zapis danych do urządzenia"));
    onToolBar(m_resetAction, QStringLiteral("Reset"), "reset.png", QStringLiteral("Powrót do stanu początkowego"));
    onToolBar(m_portSettingsAction, QStringLiteral("Port"), "port.png",
              QStringLiteral("Ustawienia parametrów transmisji"));
}

void MainWindow::buildToolBar()
{
    m_toolBar = new QToolBar(centralWidget());
    m_toolBar->setGeometry(0, 0, ClientWidth, 49);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_toolBar->layout()->setSpacing(0);
    m_toolBar->setStyleSheet(QStringLiteral(
        "QToolBar { border-top: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"
        "QToolButton { padding: 0px; margin: 0px; }"));

    auto button = [this](const char* name, QAction* action) {
        auto* tool = new QToolButton(m_toolBar);
        tool->setObjectName(QLatin1String(name));
        // The default action gives the button its text, icon and hint, and disabling the action
        // disables the button, so SessionControls needs to know the actions only.
        tool->setDefaultAction(action);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setAutoRaise(true);
        // Flat buttons show no focus, and a stray key must never start a
        // session: like any toolbar, they are for the mouse.
        tool->setFocusPolicy(Qt::NoFocus);
        return tool;
    };
    m_readButton = button("readButton", m_readAction);
    m_writeButton = button("writeButton", m_writeAction);
    m_resetButton = button("resetButton", m_resetAction);
    m_portButton = button("portButton", m_portSettingsAction);

    // Buttons are 52 x 36; like any toolbar that shows captions, all of them
    // widen together when a caption needs more room in the font at hand.
    int buttonWidth = 52;
    // Measured after the default action and button style are set, as the hint depends on both.
    // Hints of 40, 61, 45 and 38 make all four buttons 61 wide; if none is above 52, they stay at
    // 52.
    for (QToolButton* tool : {m_readButton, m_writeButton, m_resetButton, m_portButton})
        buttonWidth = std::max(buttonWidth, tool->sizeHint().width());
    for (QToolButton* tool : {m_readButton, m_writeButton, m_resetButton, m_portButton})
        tool->setFixedSize(buttonWidth, 36);

    m_toolBar->addWidget(separator(m_toolBar, 9));
    m_toolBar->addWidget(m_readButton);
    m_toolBar->addWidget(m_writeButton);
    m_toolBar->addWidget(separator(m_toolBar, 14));
    m_toolBar->addWidget(m_resetButton);
    m_toolBar->addWidget(separator(m_toolBar, 14));
    m_toolBar->addWidget(m_portButton);
}

void MainWindow::buildControls()
{
    QWidget* client = centralWidget();

    m_workingFolderEdit = new QLineEdit(QStringLiteral("c:"), client);
    m_workingFolderEdit->setObjectName(QStringLiteral("workingFolderEdit"));
    m_workingFolderEdit->setGeometry(16, 64, 233, 21);
    m_workingFolderEdit->setReadOnly(true);
    // The box may cut a long path; its hint shows the whole of it.
    connect(m_workingFolderEdit, &QLineEdit::textChanged, m_workingFolderEdit, [this](const QString& folder) {
        m_workingFolderEdit->setToolTip(QStringLiteral("Folder roboczy: ") + QDir::toNativeSeparators(folder));
    });
    m_workingFolderEdit->setToolTip(QStringLiteral("Folder roboczy: c:"));

    // A push button shows no action of its own: it runs the folder command
    // and follows its enabled state.
    m_chooseFolderButton = new QPushButton(QStringLiteral("..."), client);
    m_chooseFolderButton->setObjectName(QStringLiteral("chooseFolderButton"));
    m_chooseFolderButton->setGeometry(256, 64, 33, 21);
    m_chooseFolderButton->setToolTip(QStringLiteral("Wybór folderu roboczego"));
    // Outside a dialog only an auto-default button takes Enter as a click.
    m_chooseFolderButton->setAutoDefault(true);
    connect(m_chooseFolderButton, &QPushButton::clicked, m_workingFolderAction, &QAction::trigger);
    connect(m_workingFolderAction, &QAction::enabledChanged, m_chooseFolderButton, &QPushButton::setEnabled);

    // Status lines wrap within the box; a record line keeps its one row.
    m_statusLog = newLineLog(*m_frame, client, 16, 96, 233, 217, true);
    m_statusLog->setObjectName(QStringLiteral("statusLog"));
    m_recordLog = newLineLog(*m_frame, client, 256, 96, 177, 217, false);
    m_recordLog->setObjectName(QStringLiteral("recordLog"));

    m_progressBar = new QProgressBar(client);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setGeometry(16, 328, 233, 16);
    m_progressBar->setRange(0, ProgressSteps::Range);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progress = new PacedProgress(m_progressBar, *m_frame, this);

    setTabOrder(m_toolBar, m_workingFolderEdit);
    setTabOrder(m_workingFolderEdit, m_statusLog);
    setTabOrder(m_statusLog, m_recordLog);
    setTabOrder(m_recordLog, m_progressBar);
    setTabOrder(m_progressBar, m_chooseFolderButton);
}

void MainWindow::buildMenu()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Plik"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(m_openFolderAction);
    fileMenu->addSeparator();
    fileMenu->addAction(m_closeAction);
    QMenu* actionMenu = menuBar()->addMenu(QStringLiteral("&Akcja"));
    actionMenu->setObjectName(QStringLiteral("actionMenu"));
    actionMenu->addAction(m_readAction);
    actionMenu->addAction(m_writeAction);
    actionMenu->addSeparator();
    actionMenu->addAction(m_resetAction);
    QMenu* settingsMenu = menuBar()->addMenu(QStringLiteral("&Ustawienia"));
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    settingsMenu->addAction(m_portSettingsAction);
    settingsMenu->addSeparator();
    settingsMenu->addAction(m_workingFolderAction);
    settingsMenu->addAction(m_historyAction);
    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("Pomo&c"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(m_aboutAction);

    // F10 takes the keyboard to the menu bar, as on the desktops where the
    // operator learnt it: the first menu opens, the arrows go on from there.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // Making the first menu's action the active one opens that menu.
    connect(menuKey, &QShortcut::activated, this,
            [this, fileMenu] { menuBar()->setActiveAction(fileMenu->menuAction()); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool closing = true;
    runCommandHandler([this, &closing] { closing = m_sessionControls->requestClose(); });
    if (closing)
        event->accept();
    else
        event->ignore();
}

} // namespace norvane
