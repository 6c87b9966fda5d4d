/*
 * Polls every 20 ms for a modal message box, notes it and clicks its button. The timer also fires
 * in the box's own event loop, so a box that blocks its caller is still answered.
 */
#include "YesClicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

YesClicker::YesClicker()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &YesClicker::answer);
    m_timer.start();
}

void YesClicker::answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    QAbstractButton *button = box->button(QMessageBox::Yes);
    if (!button)
        button = box->defaultButton();
    if (!button)
        return;
    m_answered.append(box->windowTitle() + QStringLiteral(": ") + box->text());
    QTest::mouseClick(button, Qt::LeftButton);
}
