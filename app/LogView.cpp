/*
 * Draws a scrolling log with one current line, where each line takes one or more rows of equal
 * height. Changes just set m_changed and request a frame; when the frame starts, applyFrame sets
 * the scroll ranges, brings the current line into view and repaints, so many additions share one
 * pass. Rows are counted late: m_rowEnds holds the running total after each measured line and may
 * trail m_lines until measureNew catches up. m_layouts keeps the text layouts of the lines painted
 * last. Both are dropped by remeasure when font, style, wrapping or wrap width changes.
 */
#include "app/LogView.h"

#include "app/DisplayFrame.h"

#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextLayout>

#include <algorithm>

namespace norvane {

namespace {

// A line that is not wrapped is laid out as wide as it is.
constexpr int UnboundedWidth = 1000000;

// Space between a line's text and the edges of the box, as a list box leaves it.
int textMargin(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

} // namespace

LogView::LogView(DisplayFrame& frame, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_frame(frame)
    , m_focusFrame(new QFocusFrame(this))
{
    m_focusFrame->hide();
    m_rowHeight = std::max(MinimumRowHeight, fontMetrics().height());
    // The vertical bar counts rows, not pixels, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    connect(&m_frame, &DisplayFrame::started, this, &LogView::applyFrame);
}

LogView::~LogView() = default;

void LogView::setWordWrap(bool wrap)
{
    if (wrap == m_wrap)
        return;
    m_wrap = wrap;
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Wrapping changes how many rows a line takes, so the counts and layouts made so far are void.
    remeasure();
}

void LogView::addItem(const QString& text)
{
    m_lines.append(text);
    emit linesAdded(count() - 1, count() - 1);
    changed();
}

void LogView::addItems(const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    // The index of the first new line: with 5 lines present, adding 3 emits linesAdded(5, 7), both
    // ends included.
    const int first = count();
    m_lines.append(texts);
    emit linesAdded(first, count() - 1);
    changed();
}

// Measures just the lines added since the last call. Lines of 1, 3 and 2 rows give the ends 1, 4
// and 6.
void LogView::measureNew() const
{
    int rows = m_rowEnds.empty() ? 0 : m_rowEnds.back();
    for (qsizetype line = static_cast<qsizetype>(m_rowEnds.size()); line < m_lines.size(); ++line) {
        const QString& text = m_lines[line];
        rows += rowsOf(text);
        m_rowEnds.push_back(rows);
        // The widest line matters for the horizontal bar alone, which wrapped text does not have.
        if (!m_wrap)
            m_widest = std::max(m_widest, fontMetrics().horizontalAdvance(text));
    }
}

void LogView::clear()
{
    // Swapped out rather than emptied: a cleared log gives its memory back.
    QStringList().swap(m_lines);
    std::vector<int>().swap(m_rowEnds);
    // Layouts are found by line index, so an old one left here would be drawn for a new line with
    // the same index.
    m_layouts.clear();
    m_widest = 0;
    m_current = -1;
    m_bringCurrentIntoView = false;
    changed();
}

void LogView::setCurrentRow(int row)
{
    // An index outside the log means no current line, which is stored as -1.
    if (row < -1 || row >= count())
        row = -1;
    m_current = row;
    m_bringCurrentIntoView = row >= 0;
    changed();
}

int LogView::firstRowOf(int row) const
{
    measureNew();
    return row <= 0 ? 0 : m_rowEnds[static_cast<std::size_t>(row) - 1];
}

int LogView::rowCountOf(int row) const
{
    // This call also measures, so it has to come before m_rowEnds is indexed.
    const int first = firstRowOf(row);
    return m_rowEnds[static_cast<std::size_t>(row)] - first;
}

int LogView::lineAtRow(int row) const
{
    measureNew();
    const auto line = std::upper_bound(m_rowEnds.begin(), m_rowEnds.end(), row);
    return static_cast<int>(line - m_rowEnds.begin());
}

// Gives -1 above the box, below the last line and in an empty log.
int LogView::lineAt(const QPoint& position) const
{
    if (position.y() < 0 || m_lines.isEmpty())
        return -1;
    const int line = lineAtRow(verticalScrollBar()->value() + position.y() / m_rowHeight);
    return line < count() ? line : -1;
}

void LogView::layOut(QTextLayout& layout) const
{
    QTextOption option;
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFont(font());
    const qreal lineHeight = fontMetrics().height();
    // Centres the text in its row: a 20 pixel row with 17 pixel text starts 1.5 pixels down.
    const qreal offset = (m_rowHeight - lineHeight) / 2;
    layout.beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text this line takes, so it must be set before the next
        // createLine.
        line.setLineWidth(m_wrap ? m_wrapWidth : UnboundedWidth);
        line.setPosition(QPointF(0, row * m_rowHeight + offset));
    }
    layout.endLayout();
}

int LogView::rowsOf(const QString& text) const
{
    if (!m_wrap || text.isEmpty())
        return 1;
    // The layout is thrown away after counting. It is made by the same layOut as the painted one,
    // so the count and the picture agree.
    QTextLayout layout(text);
    layOut(layout);
    return std::max(1, layout.lineCount());
}

int LogView::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * textMargin(this));
}

int LogView::pageRows() const
{
    // Counts whole rows only, and at least one, so that paging still moves in a very low box.
    return std::max(1, viewport()->height() / m_rowHeight);
}

void LogView::remeasure()
{
    m_rowHeight = std::max(MinimumRowHeight, fontMetrics().height());
    // Remembered for layOut, and for resizeEvent to tell whether the width really changed.
    m_wrapWidth = textWidth();
    m_rowEnds.clear();
    m_layouts.clear();
    m_widest = 0;
    m_bringCurrentIntoView = m_current >= 0;
    changed();
}

void LogView::changed()
{
    m_changed = true;
    m_frame.request();
}

void LogView::applyFrame()
{
    // The frame also starts on requests from elsewhere; without a change here there is nothing to
    // do.
    if (!m_changed)
        return;
    // A scroll bar that appears or goes narrows or widens the box, which
    // wraps the lines anew and may change the range once more.
    for (int pass = 0; pass < 3 && m_changed; ++pass) {
        // Cleared before updateRanges, because a scroll bar that comes or goes resizes the box,
        // and resizeEvent then sets it again. The limit of three passes stops a bar that keeps
        // switching.
        m_changed = false;
        updateRanges();
    }
    // Comes after the ranges, since a scroll bar limits its value to the range it has.
    if (m_bringCurrentIntoView)
        bringCurrentIntoView();
    viewport()->update();
}

void LogView::updateRanges()
{
    measureNew();
    const int totalRows = m_rowEnds.empty() ? 0 : m_rowEnds.back();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(pageRows());
    // 100 rows on a page of 20 give a range of 0 to 80, so the last page ends with the last row.
    vertical->setRange(0, std::max(0, totalRows - pageRows()));
    if (!m_wrap) {
        QScrollBar* horizontal = horizontalScrollBar();
        horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
        horizontal->setPageStep(viewport()->width());
        horizontal->setRange(0, std::max(0, m_widest + 2 * textMargin(this) - viewport()->width()));
    }
}

void LogView::bringCurrentIntoView()
{
    m_bringCurrentIntoView = false;
    if (m_current < 0)
        return;
    QScrollBar* vertical = verticalScrollBar();
    const int first = firstRowOf(m_current);
    // With 10 rows per page from row 0, a line on rows 12 to 14 scrolls to row 5 and ends the
    // page. One on rows 12 to 26 is taller than the page and scrolls to 12, showing its start.
    const int last = first + rowCountOf(m_current) - 1;
    if (first < vertical->value())
        vertical->setValue(first);
    else if (last >= vertical->value() + pageRows())
        vertical->setValue(std::min(first, last - pageRows() + 1));
}

void LogView::paintEvent(QPaintEvent*)
{
    // Painting can come before the next frame, when added lines are still unmeasured.
    measureNew();
    QPainter painter(viewport());
    const int width = m_wrap ? viewport()->width()
                             : std::max(viewport()->width(), m_widest + 2 * textMargin(this));
    const int left = m_wrap ? 0 : -horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    Layouts drawn;
    for (int line = lineAtRow(top); line < count(); ++line) {
        // Negative when the top row lies inside a wrapped line: a line starting at row 4 with top
        // at 6 begins two rows above the box.
        const int y = (firstRowOf(line) - top) * m_rowHeight;
        if (y >= viewport()->height())
            break;
        drawLine(painter, line, QRect(left, y, width, rowCountOf(line) * m_rowHeight), drawn);
    }
    // Lines that left the box give their layouts back.
    m_layouts.swap(drawn);
}

void LogView::drawLine(QPainter& painter, int row, const QRect& rect, Layouts& drawn)
{
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
        : isActiveWindow()                          ? QPalette::Active
                                                    : QPalette::Inactive;
    const bool selected = row == m_current;
    if (selected)
        painter.fillRect(rect, palette().brush(group, QPalette::Highlight));
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect text = rect.adjusted(textMargin(this), 0, -textMargin(this), 0);
    auto kept = m_layouts.find(row);
    std::unique_ptr<QTextLayout> layout;
    if (kept != m_layouts.end()) {
        // Moved, not copied, which leaves an empty pointer in m_layouts; paintEvent replaces that
        // map once all lines are drawn.
        layout = std::move(kept->second);
    } else {
        layout = std::make_unique<QTextLayout>(m_lines[row]);
        layOut(*layout);
    }
    layout->draw(&painter, text.topLeft());
    drawn[row] = std::move(layout);
    if (selected && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect;
        focus.backgroundColor = palette().color(group, QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Unwrapped lines, or an unchanged text width, keep their row counts; then only the ranges
    // need setting anew.
    if (m_wrap && textWidth() != m_wrapWidth)
        remeasure();
    else
        changed();
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        remeasure();
        break;
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        // These events change colours, not sizes, so a repaint is enough.
        viewport()->update();
        break;
    default:
        break;
    }
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_focusFrame->setWidget(this);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_focusFrame->setWidget(nullptr);
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (m_lines.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int last = count() - 1;
    const int current = std::max(m_current, 0);
    // A page is what the box shows: the line a page's rows away, at least the next one.
    const int pageAway = pageRows() - 1;
    int row = current;
    switch (event->key()) {
    case Qt::Key_Up:
        row = m_current < 0 ? 0 : std::max(0, current - 1);
        break;
    case Qt::Key_Down:
        row = m_current < 0 ? 0 : std::min(last, current + 1);
        break;
    case Qt::Key_PageUp:
        row = std::min(lineAtRow(std::max(0, firstRowOf(current) - pageAway)), std::max(0, current - 1));
        break;
    case Qt::Key_PageDown:
        row = std::max(std::min(last, lineAtRow(firstRowOf(current) + pageAway)), std::min(last, current + 1));
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = last;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Also called when the row stays the same, which scrolls the current line back into view.
    setCurrentRow(row);
    event->accept();
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const int line = lineAt(event->position().toPoint());
    // A click below the last line keeps the current one.
    if (line >= 0)
        setCurrentRow(line);
    event->accept();
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging selects the line under the pointer, the one at the edge when it leaves the box.
    const QPoint position = event->position().toPoint();
    // Clamped to the box, so a pointer above it selects the top visible line and one below it the
    // bottom one.
    const int line = lineAt(QPoint(position.x(), std::clamp(position.y(), 0, viewport()->height() - 1)));
    if (line >= 0)
        setCurrentRow(line);
    event->accept();
}

} // namespace norvane
