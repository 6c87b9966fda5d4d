/*
 * A list widget whose rows carry fixed size hints: AddLine stores what the delegate measures for
 * the new row, and a font or style change measures again the rows that have one.
 */
#include "app/LineLog.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QStyleOptionViewItem>

namespace norvane {

LineLog::LineLog(QWidget* parent)
    : QListWidget(parent)
{
}

void LineLog::AddLine(const QString& text, bool selectLast)
{
    auto* item = new QListWidgetItem(text);
    addItem(item);
    FixSizeOf(item);
    if (selectLast)
        setCurrentRow(count() - 1);
}

void LineLog::FixSizeOf(QListWidgetItem* item)
{
    // Cleared first, or the delegate would hand back the size fixed before.
    item->setSizeHint(QSize());
    // The item must be in the list by now, since its index and delegate come from there: AddLine
    // calls addItem first.
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    item->setSizeHint(itemDelegateForIndex(index)->sizeHint(option, index));
}

void LineLog::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange)
        return;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(Qt::SizeHintRole).isValid())
            FixSizeOf(item(row));
    }
}

} // namespace norvane
