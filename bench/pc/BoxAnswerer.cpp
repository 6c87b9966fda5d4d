/*
 * Polls on a 20 ms timer, which also fires inside the nested event loop of a modal box, so a
 * caller blocked in that box gets its answer; whatever is not a question with a Yes button is
 * reported through unexpectedBox and then dismissed.
 */
#include "bench/pc/BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>

namespace norvane::bench {

BoxAnswerer::BoxAnswerer()
{
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::look);
    m_timer.setInterval(20);
    m_timer.start();
}

void BoxAnswerer::look()
{
    if (m_busy)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A click or a slot of unexpectedBox may run an event loop of its own, where the timer fires
    // again; those nested calls return at once until the guard clears the flag.
    m_busy = true;
    const auto leave = qScopeGuard([this] { m_busy = false; });

    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box && box->icon() == QMessageBox::Question && box->button(QMessageBox::Yes)) {
        box->button(QMessageBox::Yes)->click();
        return;
    }
    const QString text = box ? box->windowTitle() + QStringLiteral(": ") + box->text() : modal->windowTitle();
    emit unexpectedBox(text.simplified());
    if (box && !box->buttons().isEmpty())
        box->buttons().constFirst()->click();
    else
        modal->close();
}

} // namespace norvane::bench
