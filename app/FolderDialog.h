#pragma once

#include <QDialog>
#include <QFileIconProvider>
#include <QPersistentModelIndex>
#include <QString>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace norvane {

// The working folder dialog: a tree of the computer's folders, which follows
// the folders as they change on disk, and "Nowy folder..." to make one. The
// main window shows it and asks for the selected path.
class FolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit FolderDialog(QWidget* parent = nullptr);
    ~FolderDialog() override;

    // Expands the tree down to the folder, selects it and scrolls it into
    // view; the rest of the tree stays as the operator left it. A path that
    // names no folder selects nothing and shows the nearest folder above it.
    void revealFolder(const QString& path);

    // The selected folder's absolute path, or the empty text when nothing is
    // selected. Only the root ends in a separator.
    QString selectedPath() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void keepRevealedInView();
    // Asks for a name and makes that folder under the selected one, then
    // selects it; a name that cannot be used gets a box and the prompt again.
    void createFolder();
    // Why name cannot be a new folder in parent; empty when it can.
    static QString newFolderProblem(const QString& parent, const QString& name);

    QLabel* m_label;
    QTreeView* m_folderTree;
    QFileSystemModel* m_folderModel;
    QPushButton* m_okButton; // OK
    QPushButton* m_cancelButton; // Anuluj
    QPushButton* m_newFolderButton; // Nowy folder...

    // Folder icons from the style where the icon theme has none.
    QFileIconProvider m_icons;
    // The folder the last reveal scrolled to, while the folders around it load.
    QPersistentModelIndex m_revealed;
};

} // namespace norvane
