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
// no step left is recorded as unexpected and closed; with AnswerYes, a
// message box with no step left is answered instead, by its Yes button or,
// where it has none (an error box), by its default button.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    using Step = std::function<bool(QWidget* modal)>;
    enum class Unplanned { Dismiss, AnswerYes };

    explicit ModalAnswerer(Unplanned unplanned = Unplanned::Dismiss);

    void then(Step step);
    // Clicks one standard button of a message box.
    void thenBox(QMessageBox::StandardButton button, std::function<void()> beforeClick = {});
    // Runs prepare on a dialog (select entries) and clicks its push button
    // with that caption ("OK", "Anuluj"). prepare returns false to wait.
    void thenDialog(const QString& buttonCaption, std::function<bool(QDialog*)> prepare = {});

    const QList<SeenModal>& seen() const { return m_seen; }
    int stepsLeft() const { return static_cast<int>(m_steps.size()); }

private:
    void look();

    Unplanned m_unplanned;
    QTimer m_timer;
    std::deque<Step> m_steps;
    QList<SeenModal> m_seen;
    bool m_busy = false;
};

// A step for thenDialog at the folder dialog: selects the folder in the tree
// once the tree knows it.
std::function<bool(QDialog*)> selectFolder(const QString& path);

// A message box answered as planned, not closed as unexpected, as the
// operator saw it: its caption, its whole text, its icon, its buttons and the
// one that is the default.
void verifyMessageBox(const SeenModal& seen, const QString& caption, const QString& text,
                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton defaultButton);
// An error box: the caption and the whole text, the Critical icon, OK alone.
void verifyErrorBox(const SeenModal& seen, const QString& caption, const QString& text);
// An error box whose text names the file and ends with a full stop; the
// rest is the system's own account of the failure.
void verifyFileErrorBox(const SeenModal& seen, const QString& caption, const QString& fileName);

} // namespace norvane::test
