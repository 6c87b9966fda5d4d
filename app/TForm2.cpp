#include "app/TForm2.h"

#include "app/FormFont.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace norvane {

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Przeglądanie w poszukiwaniu folderu"));
    setFont(FormFont());
    setFixedSize(320, 303);

    Label1 = new QLabel(QStringLiteral("Wybierz folder roboczy:"), this);
    Label1->move(8, 16);
    Label1->adjustSize();

    ShellModel = new QFileSystemModel(this);
    ShellModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    ShellModel->setOption(QFileSystemModel::DontWatchForChanges);
    ShellModel->setRootPath(QDir::rootPath());

    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setGeometry(8, 48, 305, 209);
    ShellTreeView1->setModel(ShellModel);
    ShellTreeView1->setHeaderHidden(true);
    for (int column = 1; column < ShellModel->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    ShellTreeView1->setRootIsDecorated(false);
    ShellTreeView1->setIndentation(19);
    ShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    // The computer's top level is the root node; it starts expanded and selected.
    const QModelIndex top = ShellModel->index(QDir::rootPath());
    ShellTreeView1->expand(top);
    ShellTreeView1->setCurrentIndex(top);

    // A right click selects the folder under the pointer.
    ShellTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ShellTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ShellTreeView1->indexAt(at);
        if (index.isValid())
            ShellTreeView1->setCurrentIndex(index);
    });

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(168, 272, 67, 25);
    BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
    BitBtn2->setGeometry(248, 272, 67, 25);
    for (QPushButton* button : {BitBtn1, BitBtn2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(ShellTreeView1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

QString TForm2::SelectedPath() const
{
    const QModelIndexList selected = ShellTreeView1->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return QString();
    return QDir::toNativeSeparators(ShellModel->filePath(selected.first()));
}

} // namespace norvane
