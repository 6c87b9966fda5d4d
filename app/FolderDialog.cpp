#include "app/FolderDialog.h"

#include "app/DialogButton.h"
#include "app/FormFont.h"
#include "app/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>

namespace norvane {

namespace {

// Wide enough for the caption in a window manager's title bar beside its
// buttons (320 px cut it under openbox); the tree and the buttons widen with it.
constexpr int DialogWidth = 360;

// The folder itself when it exists, else the nearest existing folder above
// it; the empty text for a path that is not absolute.
QString nearestFolder(const QString& path)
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

FolderDialog::FolderDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Przeglądanie w poszukiwaniu folderu"));
    setFont(formFont());
    setFixedSize(DialogWidth, 303);

    m_label = new QLabel(QStringLiteral("Wybierz folder roboczy:"), this);
    m_label->move(8, 16);
    m_label->adjustSize();

    m_folderModel = new QFileSystemModel(this);

    m_folderModel->setObjectName(QStringLiteral("folderModel"));
    m_folderModel->setIconProvider(&m_icons);
    m_folderModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    // The model watches the folders it has shown: one made or removed
    // meanwhile, by the operator or by another program, shows at once.
    m_folderModel->setRootPath(QDir::rootPath());

    m_folderTree = new QTreeView(this);

    m_folderTree->setObjectName(QStringLiteral("folderTree"));
    m_folderTree->setGeometry(8, 48, DialogWidth - 15, 209);
    m_folderTree->setModel(m_folderModel);
    m_folderTree->setHeaderHidden(true);
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folderTree->hideColumn(column);
    // Names deep down the tree stay whole: the column grows with the folders
    // shown, and the tree scrolls sideways to them.
    m_folderTree->header()->setStretchLastSection(false);
    const auto fitNames = [this] { m_folderTree->resizeColumnToContents(0); };
    connect(m_folderModel, &QAbstractItemModel::rowsInserted, this, fitNames);
    connect(m_folderModel, &QAbstractItemModel::layoutChanged, this, fitNames);
    connect(m_folderTree, &QTreeView::expanded, this, fitNames);
    connect(m_folderTree, &QTreeView::collapsed, this, fitNames);
    m_folderTree->setRootIsDecorated(false);
    m_folderTree->setIndentation(19);
    m_folderTree->setSelectionMode(QAbstractItemView::SingleSelection);

    // The computer's top level is the root node; it starts expanded.
    m_folderTree->expand(m_folderModel->index(QDir::rootPath()));

    // A right click selects the folder under the pointer.
    m_folderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_folderTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_folderTree->indexAt(at);
        if (index.isValid())
            m_folderTree->setCurrentIndex(index);
    });

    // The revealed folder stays in view while the folders around it load and
    // sort, until the operator moves in the tree.
    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this, &FolderDialog::keepRevealedInView);
    connect(m_folderModel, &QAbstractItemModel::rowsInserted, this, &FolderDialog::keepRevealedInView);
    connect(m_folderModel, &QAbstractItemModel::layoutChanged, this, &FolderDialog::keepRevealedInView);
    const auto operatorMoved = [this] { m_revealed = QPersistentModelIndex(); };
    connect(m_folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, operatorMoved](const QModelIndex& current) {
                if (current != m_revealed)
                    operatorMoved();
            });
    connect(m_folderTree, &QTreeView::expanded, this, operatorMoved);
    connect(m_folderTree, &QTreeView::collapsed, this, operatorMoved);
    for (QScrollBar* bar : {m_folderTree->verticalScrollBar(), m_folderTree->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, operatorMoved);

    m_okButton = new DialogButton(QStringLiteral("OK"), this);

    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(DialogWidth - 152, 272, 67, 25);
    m_cancelButton = new DialogButton(QStringLiteral("Anuluj"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(DialogWidth - 72, 272, 67, 25);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    m_newFolderButton = new DialogButton(QStringLiteral("Nowy folder..."), this);
    m_newFolderButton->setObjectName(QStringLiteral("newFolderButton"));
    m_newFolderButton->setGeometry(8, 272, 97, 25);
    connect(m_newFolderButton, &QPushButton::clicked, this, &FolderDialog::createFolder);

    setTabOrder(m_folderTree, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_newFolderButton);
}

FolderDialog::~FolderDialog()
{
    // The model's loader thread asks the icon provider; it must end first.
    delete m_folderModel;
}

void FolderDialog::revealFolder(const QString& path)
{
    const QString folder = QDir::fromNativeSeparators(path);
    const QString nearest = nearestFolder(folder);
    m_revealed = QPersistentModelIndex();
    if (nearest.isEmpty()) {
        m_folderTree->selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_folderModel->index(nearest);
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        m_folderTree->expand(above);
    m_revealed = index;
    if (nearest == QDir::cleanPath(folder))
        m_folderTree->setCurrentIndex(index);
    else
        m_folderTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Clear);
    keepRevealedInView();
}

QString FolderDialog::selectedPath() const
{
    const QModelIndexList selected = m_folderTree->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return QString();
    return QDir::toNativeSeparators(m_folderModel->filePath(selected.first()));
}

QString FolderDialog::newFolderProblem(const QString& parent, const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Podaj nazwę nowego folderu.");
    const bool control = std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || control)
        return QStringLiteral("\"%1\" nie może być nazwą folderu: nazwa nie może zawierać znaków / ani \\, "
                              "znaków sterujących ani być kropką lub dwiema kropkami.")
            .arg(name);
    if (QFileInfo::exists(QDir(parent).filePath(name)))
        return QStringLiteral("W %1 jest już folder lub plik o nazwie \"%2\". Podaj inną nazwę.")
            .arg(QDir::toNativeSeparators(parent), name);
    return {};
}

void FolderDialog::createFolder()
{
    const QModelIndex parent = m_folderTree->currentIndex();
    if (!parent.isValid() || selectedPath().isEmpty()) {
        showNewFolderError(this, QStringLiteral("Zaznacz najpierw folder, w którym ma powstać nowy folder."));
        return;
    }
    const QString parentPath = m_folderModel->filePath(parent);
    QString name;
    while (const std::optional<QString> typed = askNewFolderName(this, parentPath, name)) {
        name = typed->trimmed();
        const QString problem = newFolderProblem(parentPath, name);
        if (!problem.isEmpty()) {
            showNewFolderError(this, problem);
            continue;
        }
        const QModelIndex made = m_folderModel->mkdir(parent, name);
        if (!made.isValid()) {
            showNewFolderError(this, QStringLiteral("Nie można utworzyć folderu %1.")
                                         .arg(QDir::toNativeSeparators(QDir(parentPath).filePath(name))));
            continue;
        }
        m_folderTree->expand(parent);
        m_folderTree->setCurrentIndex(made);
        m_folderTree->scrollTo(made);
        return;
    }
}

void FolderDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts at the first control of the tab order.
    m_folderTree->setFocus(Qt::TabFocusReason);
    keepRevealedInView();
}

void FolderDialog::keepRevealedInView()
{
    if (!m_revealed.isValid() || !isVisible())
        return;
    m_folderTree->scrollTo(m_revealed, QAbstractItemView::PositionAtCenter);
    // Sideways the tree shows its left edge, where every folder's icon and
    // name begin; it scrolls only to the ends of long names deep down.
    m_folderTree->horizontalScrollBar()->setValue(0);
}

} // namespace norvane
