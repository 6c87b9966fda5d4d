// The main window's layout: toolbar, menu bar and controls, placed in pixels.
#include "app/TForm1.h"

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
static void RegisterImages()
{
    // The macro must be used outside any namespace, which is why this function stands at global
    // scope.
    Q_INIT_RESOURCE(resources);
}

namespace norvane {

namespace {

// The controls are placed to fit this area: the record log ends at 256 + 177 = 433 and the
// progress bar at 328 + 16 = 344, which leaves 15 pixels on the right and at the bottom.
constexpr int ClientWidth = 448;
constexpr int ClientHeight = 359;

QWidget* Separator(QWidget* parent, int width)
{
    // The parent owns the gap.
    auto* gap = new QWidget(parent);
    gap->setFixedWidth(width);
    return gap;
}

LogView* NewLineLog(DisplayFrame& frame, QWidget* parent, int left, int top, int width, int height, bool wordWrap)
{
    // Both logs are given the same frame object; only the geometry and the wrapping differ.
    auto* log = new LogView(frame, parent);
    log->setGeometry(left, top, width, height);
    log->setWordWrap(wordWrap);
    return log;
}

} // namespace

// The session is built on the port and on this window as its display. Engine and Timer1 are taken
// from the session and not made here, so the session has to be constructed before them.
TForm1::TForm1()
    : QMainWindow(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                               | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                               | Qt::WindowCloseButtonHint)
    , Session(VaComm1, *this, [this](const std::function<void()>& event) { Guarded(this, event); })
    , Engine(Session.engine())
    , Timer1(Session.responseTimer())
{
    // Must come before the first image is loaded, the window icon just below.
    RegisterImages();
    setWindowTitle(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/norvane.png")));
    setFont(FormFont());

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    // Keeps the window at the size its contents need, so the menu bar's height is added around the
    // fixed client area instead of being taken from it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Needed by BuildControls, which hands it to both logs.
    m_frame = new DisplayFrame(this);

    // Goes before BuildControls, which puts the toolbar first in the tab order.
    BuildToolBar();
    BuildControls();
    BuildMenu();
    // The toolbar takes no focus, so the first focus is the working-folder box.
    txtOutputDir->setFocus();

    // Last, when every control and menu item exists for it to work on.
    Guarded(this, [this] { FormCreate(); });
}

std::function<void()> TForm1::Handler(void (TForm1::*handler)())
{
    // The handler is captured by value because the closure outlives this call. Each click and menu
    // choice connected through it runs under the same guard as the session's events.
    return [this, handler] { Guarded(this, [this, handler] { (this->*handler)(); }); };
}

void TForm1::SetDialogs(TForm2* folderDialog, TForm3* portDialog)
{
    // FormCreate runs inside the constructor, before this can be called, so it must not count on
    // the two dialogs.
    Form2 = folderDialog;
    Form3 = portDialog;
}

void TForm1::BuildToolBar()
{
    // A child of the client area placed by coordinates, not docked in the window's own toolbar
    // area; the controls below it start at 64, clear of its 49 pixels.
    ToolBar1 = new QToolBar(centralWidget());
    ToolBar1->setGeometry(0, 0, ClientWidth, 49);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
    ToolBar1->layout()->setSpacing(0);
    // Set before the buttons are measured, since the padding counts in their size hints.
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar { border-top: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"
        "QToolButton { padding: 0px; margin: 0px; }"));

    auto button = [this](const QString& caption, const char* image, const QString& hint) {
        auto* tool = new QToolButton(ToolBar1);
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
    ToolButton1 = button(QStringLiteral("  Odczyt  "), "read.png",
                         QStringLiteral("Odczyt danych z urządzenia"));
    ToolButton2 = button(QStringLiteral("Zapis"), "write.png",
                         QStringLiteral("Zapis danych do urządzenia"));
    ToolButton4 = button(QStringLiteral("Reset"), "reset.png",
                         QStringLiteral("Powrót do stanu początkowego"));
    ToolButton5 = button(QStringLiteral("Port"), "port.png",
                         QStringLiteral("Ustawienia parametrów transmisji"));

    // Buttons are 52 x 36; like any toolbar that shows captions, all of them
    // widen together when a caption needs more room in the font at hand.
    int buttonWidth = 52;
    // The widest button must be known before any is sized, hence two loops. Hints of 48, 61, 50
    // and 44 make all four 61 wide; with none above 52 they stay at 52.
    for (QToolButton* tool : {ToolButton1, ToolButton2, ToolButton4, ToolButton5})
        buttonWidth = std::max(buttonWidth, tool->sizeHint().width());
    for (QToolButton* tool : {ToolButton1, ToolButton2, ToolButton4, ToolButton5})
        tool->setFixedSize(buttonWidth, 36);

    // With buttons of 52 the row takes 9 + 104 + 14 + 52 + 14 + 52 = 245 of the 448 pixels, so
    // there is room for wider captions.
    ToolBar1->addWidget(Separator(ToolBar1, 9));
    ToolBar1->addWidget(ToolButton1);
    ToolBar1->addWidget(ToolButton2);
    ToolBar1->addWidget(Separator(ToolBar1, 14));
    ToolBar1->addWidget(ToolButton4);
    ToolBar1->addWidget(Separator(ToolBar1, 14));
    ToolBar1->addWidget(ToolButton5);

    connect(ToolButton1, &QToolButton::clicked, this, Handler(&TForm1::ToolButton1Click));
    connect(ToolButton2, &QToolButton::clicked, this, Handler(&TForm1::ToolButton2Click));
    connect(ToolButton4, &QToolButton::clicked, this, Handler(&TForm1::ToolButton4Click));
    connect(ToolButton5, &QToolButton::clicked, this, Handler(&TForm1::ToolButton5Click));
}

void TForm1::BuildControls()
{
    QWidget* client = centralWidget();

    txtOutputDir = new QLineEdit(QStringLiteral("c:"), client);
    txtOutputDir->setGeometry(16, 64, 233, 21);
    // The operator cannot type a path here; the text changes only through code.
    txtOutputDir->setReadOnly(true);
    txtOutputDir->setToolTip(QStringLiteral("Folder roboczy"));

    BitBtn1 = new QPushButton(QStringLiteral("..."), client);
    BitBtn1->setGeometry(256, 64, 33, 21);
    BitBtn1->setToolTip(QStringLiteral("Wybór folderu roboczego"));
    connect(BitBtn1, &QPushButton::clicked, this, Handler(&TForm1::BitBtn1Click));

    // Status lines wrap within the box; a record line keeps its one row.
    lstStatus = NewLineLog(*m_frame, client, 16, 96, 233, 217, true);
    lstDebug = NewLineLog(*m_frame, client, 256, 96, 177, 217, false);

    pBar = new QProgressBar(client);
    pBar->setGeometry(16, 328, 233, 16);
    // The range is set before the value, because QProgressBar ignores a value outside its range.
    pBar->setRange(0, 24);
    pBar->setValue(0);
    pBar->setTextVisible(false);

    // Each call puts its second widget right after its first, so the calls must follow the chain
    // from start to end. The folder button comes last, although it stands beside the folder box.
    setTabOrder(ToolBar1, txtOutputDir);
    setTabOrder(txtOutputDir, lstStatus);
    setTabOrder(lstStatus, lstDebug);
    setTabOrder(lstDebug, pBar);
    setTabOrder(pBar, BitBtn1);
}

void TForm1::BuildMenu()
{
    // Adds one entry and connects it through Handler, so a menu choice is guarded in the same way
    // as a button click.
    auto item = [this](QMenu* menu, const QString& caption, void (TForm1::*handler)()) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, Handler(handler));
        return action;
    };
    Plik1 = menuBar()->addMenu(QStringLiteral("Plik"));
    Zamknij1 = item(Plik1, QStringLiteral("Zamknij"), &TForm1::Zamknij1Click);
    Akcja1 = menuBar()->addMenu(QStringLiteral("Akcja"));
    Odczyt1 = item(Akcja1, QStringLiteral("Odczyt"), &TForm1::Odczyt1Click);
    Zapis1 = item(Akcja1, QStringLiteral("Zapis"), &TForm1::Zapis1Click);
    Akcja1->addSeparator();
    reset1 = item(Akcja1, QStringLiteral("Reset"), &TForm1::reset1Click);
    Ustawienia1 = menuBar()->addMenu(QStringLiteral("Ustawienia"));
    Portszeregowy1 = item(Ustawienia1, QStringLiteral("Port szeregowy..."), &TForm1::Portszeregowy1Click);
    Ustawienia1->addSeparator();
    Folderroboczy1 = item(Ustawienia1, QStringLiteral("Folder roboczy..."), &TForm1::Folderroboczy1Click);
    Pomoc1 = menuBar()->addMenu(QStringLiteral("Pomoc"));
    Oprogramie1 = item(Pomoc1, QStringLiteral("O programie..."), &TForm1::Oprogramie1Click);
}

// The menu items do exactly what their toolbar buttons do.
void TForm1::Zamknij1Click() { close(); }
// The handler is called directly, not through the button, so a disabled button does not stop it.
// Whoever disables a button must disable its menu item too.
void TForm1::Odczyt1Click() { ToolButton1Click(); }
void TForm1::Zapis1Click() { ToolButton2Click(); }
void TForm1::reset1Click() { ToolButton4Click(); }
void TForm1::Portszeregowy1Click() { ToolButton5Click(); }
void TForm1::Folderroboczy1Click() { BitBtn1Click(); }
void TForm1::Oprogramie1Click() { ShowAboutBox(this); }

void TForm1::closeEvent(QCloseEvent* event)
{
    // FormClose has no say in whether the window closes: the event is accepted as soon as the
    // guard returns.
    Guarded(this, [this] { FormClose(); });
    event->accept();
}

} // namespace norvane
