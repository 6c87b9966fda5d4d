#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

class QDialog;

namespace norvane::test {

// What the operator saw of one modal window.
struct SeenModal {
    QString className;
    QString caption;
    QString text;                       // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool expected = true;               // false: nobody planned to answer it
};

// Plays the operator at modal windows. Every few milliseconds it looks at
// QApplication::activeModalWidget(), also from inside the modal loops, and
// hands a visible one to the next planned step. A step answers like an
// operator does, by clicking a button, and returns true; it returns false to
// be asked again at the next look (a tree still loading). A modal window with
// no step left is recorded as unexpected and closed.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    using Step = std::function<bool(QWidget* modal)>;

    ModalAnswerer();

    void Then(Step step);
    // Clicks one standard button of a message box.
    void ThenBox(QMessageBox::StandardButton button, std::function<void()> beforeClick = {});
    // Runs prepare on a dialog (select entries) and clicks its push button
    // with that caption ("OK", "Anuluj"). prepare returns false to wait.
    void ThenDialog(const QString& buttonCaption, std::function<bool(QDialog*)> prepare = {});

    const QList<SeenModal>& Seen() const { return m_seen; }
    int StepsLeft() const { return static_cast<int>(m_steps.size()); }

    static void ClickButton(QDialog* dialog, const QString& caption);

private:
    void Look();

    QTimer m_timer;
    std::deque<Step> m_steps;
    QList<SeenModal> m_seen;
    bool m_busy = false;
};

// A step for ThenDialog at the folder dialog: selects the folder in the tree
// once the tree knows it.
std::function<bool(QDialog*)> SelectFolder(const QString& path);

} // namespace norvane::test
