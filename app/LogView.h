#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

class QFocusFrame;
class QTextLayout;

namespace norvane {

class DisplayFrame;

// A line log: a list box of text lines, one of which may be the current,
// selected line. The lines are kept as plain text and only the rows in view
// are drawn, so adding a line costs the same however long the log is: the
// line is measured once, with the next frame, and the scroll range and the
// scroll position follow once a display frame, not once a line. The current
// line changes at once; bringing it into view waits for the next frame.
//
// With word wrap a line longer than the box is broken at word boundaries
// (anywhere within a word that is longer than the box) over as many rows as
// it needs and stays one line: selected, scrolled and cleared whole.
// Without it each line takes one row and the box scrolls sideways.
//
// While it has the focus, however it came, a focus frame rings the box: the
// selected line's own focus mark hardly shows on its highlight.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows are never lower than this, in pixels.
    static constexpr int MinimumRowHeight = 13;

    explicit LogView(DisplayFrame& frame, QWidget* parent = nullptr);
    ~LogView() override;

    void setWordWrap(bool wrap);
    bool wordWrap() const { return m_wrap; }

    int count() const { return static_cast<int>(m_lines.size()); }
    const QStringList& lines() const { return m_lines; }
    QString line(int row) const { return m_lines.value(row); }

    void addItem(const QString& text);
    void addItems(const QStringList& texts);
    void clear();

    // -1 when no line is selected.
    int currentRow() const { return m_current; }
    // Selects a line (-1 none); the next frame brings it into view.
    void setCurrentRow(int row);

    // The rows of the box that a line takes, first and count.
    int firstRowOf(int row) const;
    int rowCountOf(int row) const;
    int rowHeight() const { return m_rowHeight; }

signals:
    // Lines first to last (inclusive) have been appended.
    void linesAdded(int first, int last);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Lays out a line from the top of its first row: wrapped over rows of
    // the box, or in one row.
    void layOut(QTextLayout& layout) const;
    int rowsOf(const QString& text) const;
    // Measures the lines added since the last time: added in a stream, they
    // are measured once a frame, away from the messages that bring them.
    void measureNew() const;
    int textWidth() const;
    int pageRows() const;
    // The line that takes this row of the box, or the last one below them all.
    int lineAtRow(int row) const;
    int lineAt(const QPoint& position) const;
    // Measures every line again: the width or the font has changed.
    void remeasure();
    void changed();
    void applyFrame();
    void updateRanges();
    void bringCurrentIntoView();
    // The lines as laid out for the last picture, by line: a stream of new
    // lines repaints the box once a frame, and most of its lines again.
    using Layouts = std::unordered_map<int, std::unique_ptr<QTextLayout>>;
    void drawLine(QPainter& painter, int row, const QRect& rect, Layouts& drawn);

    DisplayFrame& m_frame;
    QFocusFrame* m_focusFrame;
    QStringList m_lines;
    // m_rowEnds[i] is the number of rows that lines 0 to i take together;
    // it and the widest line's width cover the lines measured so far.
    mutable std::vector<int> m_rowEnds;
    mutable int m_widest = 0;
    int m_wrapWidth = 0;
    int m_rowHeight = MinimumRowHeight;
    int m_current = -1;
    bool m_wrap = false;
    bool m_changed = false;
    bool m_bringCurrentIntoView = false;
    Layouts m_layouts;
};

} // namespace norvane
