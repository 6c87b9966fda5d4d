// The main window's layout: toolbar, menu bar and controls, placed in pixels.
#include "app/MainWindow.h"

#include "app/DisplayFrame.h"
#include "app/ErrorGuard.h"
#include "app/FormFont.h"
#include "app/LogView.h"
#include "app/MessageBoxes.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// The images live in this library's resource; it must be registered by hand.
static void registerImages()
{
    Q_INIT_RESOURCE(resources);
}

namespace norvane {

namespace {

constexpr int ClientWidth = 448;
constexpr int ClientHeight = 359;

QWidget* separator(QWidget* parent, int width)
{
    auto* gap = new QWidget(parent);
    gap->setFixedWidth(width);
    return gap;
}

LogView* newLineLog(DisplayFrame& frame, QWidget* parent, int left, int top, int width, int height, bool wordWrap)
{
    auto* log = new LogView(frame, parent);
    log->setGeometry(left, top, width, height);
    log->setWordWrap(wordWrap);
    return log;
}

} // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                               | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                               | Qt::WindowCloseButtonHint)
    , m_session(m_serialLine, *this, [this](const std::function<void()>& event) { guarded(this, event); })
    , m_engine(m_session.engine())
    , m_responseTimer(m_session.responseTimer())
{
    registerImages();
    setWindowTitle(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/norvane.png")));
    setFont(formFont());

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    m_frame = new DisplayFrame(this);

    buildToolBar();
    buildControls();
    buildMenu();
    // The toolbar takes no focus, so the first focus is the working-folder box.
    m_workingFolderEdit->setFocus();

    guarded(this, [this] { startUp(); });
}

std::function<void()> MainWindow::guardedHandler(void (MainWindow::*handler)())
{
    return [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
}

void MainWindow::runGuarded(const std::function<void()>& handler)
{
    guarded(this, [this, &handler] {
        try {
            handler();
        } catch (const std::exception& error) {
            m_session.recordError(QString::fromUtf8(error.what()));
            throw;
        }
    });
}

void MainWindow::setDialogs(FolderDialog* folderDialog, PortDialog* portDialog)
{
    m_folderDialog = folderDialog;
    m_portDialog = portDialog;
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

    auto button = [this](const QString& caption, const char* image, const QString& hint) {
        auto* tool = new QToolButton(m_toolBar);
        tool->setText(caption);
        tool->setIcon(QIcon(QStringLiteral(":/images/") + QLatin1String(image)));
        tool->setToolTip(hint);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setAutoRaise(true);
        // Flat buttons show no focus, and a stray key must never start a
        // session: like any toolbar, they are for the mouse.
        tool->setFocusPolicy(Qt::NoFocus);
        return tool;
    };
    m_readButton = button(QStringLiteral("  Odczyt  "), "read.png",
                         QStringLiteral("Odczyt danych z urządzenia"));
    m_writeButton = button(QStringLiteral("Zapis"), "write.png",
                         QStringLiteral("Zapis danych do urządzenia"));
    m_resetButton = button(QStringLiteral("Reset"), "reset.png",
                         QStringLiteral("Powrót do stanu początkowego"));
    m_portButton = button(QStringLiteral("Port"), "port.png",
                         QStringLiteral("Ustawienia parametrów transmisji"));

    // Buttons are 52 x 36; like any toolbar that shows captions, all of them
    // widen together when a caption needs more room in the font at hand.
    int buttonWidth = 52;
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

    connect(m_readButton, &QToolButton::clicked, this, guardedHandler(&MainWindow::startReadSession));
    connect(m_writeButton, &QToolButton::clicked, this, guardedHandler(&MainWindow::startWriteSession));
    connect(m_resetButton, &QToolButton::clicked, this, guardedHandler(&MainWindow::resetSession));
    connect(m_portButton, &QToolButton::clicked, this, guardedHandler(&MainWindow::choosePortSettings));
}

void MainWindow::buildControls()
{
    QWidget* client = centralWidget();

    m_workingFolderEdit = new QLineEdit(QStringLiteral("c:"), client);
    m_workingFolderEdit->setGeometry(16, 64, 233, 21);
    m_workingFolderEdit->setReadOnly(true);
    m_workingFolderEdit->setToolTip(QStringLiteral("Folder roboczy"));

    m_chooseFolderButton = new QPushButton(QStringLiteral("..."), client);
    m_chooseFolderButton->setGeometry(256, 64, 33, 21);
    m_chooseFolderButton->setToolTip(QStringLiteral("Wybór folderu roboczego"));
    // Outside a dialog only an auto-default button takes Enter as a click.
    m_chooseFolderButton->setAutoDefault(true);
    connect(m_chooseFolderButton, &QPushButton::clicked, this, guardedHandler(&MainWindow::chooseWorkingFolder));

    // Status lines wrap within the box; a record line keeps its one row.
    m_statusLog = newLineLog(*m_frame, client, 16, 96, 233, 217, true);
    m_recordLog = newLineLog(*m_frame, client, 256, 96, 177, 217, false);

    m_progressBar = new QProgressBar(client);
    m_progressBar->setGeometry(16, 328, 233, 16);
    m_progressBar->setRange(0, 24);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);

    setTabOrder(m_toolBar, m_workingFolderEdit);
    setTabOrder(m_workingFolderEdit, m_statusLog);
    setTabOrder(m_statusLog, m_recordLog);
    setTabOrder(m_recordLog, m_progressBar);
    setTabOrder(m_progressBar, m_chooseFolderButton);
}

void MainWindow::buildMenu()
{
    auto item = [this](QMenu* menu, const QString& caption, void (MainWindow::*handler)()) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, guardedHandler(handler));
        return action;
    };
    m_fileMenu = menuBar()->addMenu(QStringLiteral("Plik"));
    m_closeAction = item(m_fileMenu, QStringLiteral("Zamknij"), &MainWindow::closeWindow);
    m_actionMenu = menuBar()->addMenu(QStringLiteral("Akcja"));
    m_readAction = item(m_actionMenu, QStringLiteral("Odczyt"), &MainWindow::startReadSession);
    m_writeAction = item(m_actionMenu, QStringLiteral("Zapis"), &MainWindow::startWriteSession);
    m_actionMenu->addSeparator();
    m_resetAction = item(m_actionMenu, QStringLiteral("Reset"), &MainWindow::resetSession);
    m_settingsMenu = menuBar()->addMenu(QStringLiteral("Ustawienia"));
    m_portSettingsAction = item(m_settingsMenu, QStringLiteral("Port szeregowy..."), &MainWindow::choosePortSettings);
    m_settingsMenu->addSeparator();
    m_workingFolderAction = item(m_settingsMenu, QStringLiteral("Folder roboczy..."), &MainWindow::chooseWorkingFolder);
    m_helpMenu = menuBar()->addMenu(QStringLiteral("Pomoc"));
    m_aboutAction = item(m_helpMenu, QStringLiteral("O programie..."), &MainWindow::showAbout);
}

void MainWindow::closeWindow() { close(); }
void MainWindow::showAbout() { showAboutBox(this); }

void MainWindow::closeEvent(QCloseEvent* event)
{
    runGuarded([this] { finishOnClose(); });
    event->accept();
}

} // namespace norvane
