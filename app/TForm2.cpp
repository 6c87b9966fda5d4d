#include "app/TForm2.h"

#include "app/DialogButton.h"
#include "app/FormFont.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>

namespace norvane {

namespace {

// Wide enough for the caption in a window manager's title bar beside its
// buttons (320 px cut it under openbox); the tree and the buttons widen with it.
constexpr int DialogWidth = 360;

// The folder itself when it exists, else the nearest existing folder above
// it; the empty text for a path that is not absolute.
QString NearestFolder(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return QString();
    QFileInfo info(QDir::cleanPath(path));
    while (!info.isDir()) {
        const QString above = info.absolutePath();
        if (above == info.absoluteFilePath())
            return QString();
        info.setFile(above);
    }
    return info.absoluteFilePath();
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Przeglądanie w poszukiwaniu folderu"));
    setFont(FormFont());
    setFixedSize(DialogWidth, 303);

    Label1 = new QLabel(QStringLiteral("Wybierz folder roboczy:"), this);
    Label1->move(8, 16);
    Label1->adjustSize();

    ShellModel = new QFileSystemModel(this);
    ShellModel->setIconProvider(&m_icons);
    ShellModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    ShellModel->setOption(QFileSystemModel::DontWatchForChanges);
    ShellModel->setRootPath(QDir::rootPath());

    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setGeometry(8, 48, DialogWidth - 15, 209);
    ShellTreeView1->setModel(ShellModel);
    ShellTreeView1->setHeaderHidden(true);
    for (int column = 1; column < ShellModel->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    // Names deep down the tree stay whole: the column grows with the folders
    // shown, and the tree scrolls sideways to them.
    ShellTreeView1->header()->setStretchLastSection(false);
    const auto fitNames = [this] { ShellTreeView1->resizeColumnToContents(0); };
    connect(ShellModel, &QAbstractItemModel::rowsInserted, this, fitNames);
    connect(ShellModel, &QAbstractItemModel::layoutChanged, this, fitNames);
    connect(ShellTreeView1, &QTreeView::expanded, this, fitNames);
    connect(ShellTreeView1, &QTreeView::collapsed, this, fitNames);
    ShellTreeView1->setRootIsDecorated(false);
    ShellTreeView1->setIndentation(19);
    ShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    // The computer's top level is the root node; it starts expanded.
    ShellTreeView1->expand(ShellModel->index(QDir::rootPath()));

    // A right click selects the folder under the pointer.
    ShellTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ShellTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ShellTreeView1->indexAt(at);
        if (index.isValid())
            ShellTreeView1->setCurrentIndex(index);
    });

    // The revealed folder stays in view while the folders around it load and
    // sort, until the operator moves in the tree.
    connect(ShellModel, &QFileSystemModel::directoryLoaded, this, &TForm2::KeepRevealedInView);
    connect(ShellModel, &QAbstractItemModel::rowsInserted, this, &TForm2::KeepRevealedInView);
    connect(ShellModel, &QAbstractItemModel::layoutChanged, this, &TForm2::KeepRevealedInView);
    const auto operatorMoved = [this] { m_revealed = QPersistentModelIndex(); };
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, operatorMoved](const QModelIndex& current) {
                if (current != m_revealed)
                    operatorMoved();
            });
    connect(ShellTreeView1, &QTreeView::expanded, this, operatorMoved);
    connect(ShellTreeView1, &QTreeView::collapsed, this, operatorMoved);
    for (QScrollBar* bar : {ShellTreeView1->verticalScrollBar(), ShellTreeView1->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, operatorMoved);

    BitBtn1 = new DialogButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(DialogWidth - 152, 272, 67, 25);
    BitBtn2 = new DialogButton(QStringLiteral("Anuluj"), this);
    BitBtn2->setGeometry(DialogWidth - 72, 272, 67, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(ShellTreeView1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

TForm2::~TForm2()
{
    // The model's loader thread asks the icon provider; it must end first.
    delete ShellModel;
}

void TForm2::RevealFolder(const QString& path)
{
    const QString folder = QDir::fromNativeSeparators(path);
    const QString nearest = NearestFolder(folder);
    m_revealed = QPersistentModelIndex();
    if (nearest.isEmpty()) {
        ShellTreeView1->selectionModel()->clear();
        return;
    }
    const QModelIndex index = ShellModel->index(nearest);
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        ShellTreeView1->expand(above);
    m_revealed = index;
    if (nearest == QDir::cleanPath(folder))
        ShellTreeView1->setCurrentIndex(index);
    else
        ShellTreeView1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Clear);
    KeepRevealedInView();
}

QString TForm2::SelectedPath() const
{
    const QModelIndexList selected = ShellTreeView1->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return QString();
    return QDir::toNativeSeparators(ShellModel->filePath(selected.first()));
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts at the first control of the tab order.
    ShellTreeView1->setFocus(Qt::TabFocusReason);
    KeepRevealedInView();
}

void TForm2::KeepRevealedInView()
{
    if (!m_revealed.isValid() || !isVisible())
        return;
    ShellTreeView1->scrollTo(m_revealed, QAbstractItemView::PositionAtCenter);
    // Sideways the tree shows its left edge, where every folder's icon and
    // name begin; it scrolls only to the ends of long names deep down.
    ShellTreeView1->horizontalScrollBar()->setValue(0);
}

} // namespace norvane
