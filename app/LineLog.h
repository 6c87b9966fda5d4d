#pragma once

#include <QListWidget>
#include <QString>

namespace norvane {

// A list box used as a line log. A list view lays out every one of its lines
// again whenever a line is added, asking each for its size, which means
// shaping its text anew: a log of n lines then costs n shapings per added
// line. Each line's size is therefore worked out once, when it is added (and
// again should the font or style change), exactly as the view would.
class LineLog : public QListWidget {
    Q_OBJECT
public:
    explicit LineLog(QWidget* parent = nullptr);

    // Appends a line; selectLast makes it the current line, bringing it into view.
    void AddLine(const QString& text, bool selectLast);

protected:
    void changeEvent(QEvent* event) override;

private:
    void FixSizeOf(QListWidgetItem* item);
};

} // namespace norvane
