#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace norvane {

// The working folder dialog: a tree of the computer's folders. It holds
// controls only; the main window shows it and asks for the selected path.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The selected folder's absolute path, or the empty text when nothing is
    // selected. Only the root ends in a separator.
    QString SelectedPath() const;

    QLabel* Label1;
    QTreeView* ShellTreeView1;
    QFileSystemModel* ShellModel;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Anuluj
};

} // namespace norvane
