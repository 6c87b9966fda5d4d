#include "app/PortDialog.h"

#include "app/DialogButton.h"
#include "app/FormFont.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace norvane {

namespace {

// Wide enough for the caption in a window manager's title bar beside its
// buttons (257 px cut it to "Ustawienia… regowego" under openbox); the
// labels and lists keep their places in the middle, the buttons at the right.
constexpr int DialogWidth = 310;
constexpr int ContentShift = (DialogWidth - 257) / 2;
constexpr int ButtonShift = DialogWidth - 257;

QLabel* addLabel(QWidget* parent, const QString& text, int top)
{
    // A caption wider than the room before its list wraps instead of hiding
    // under the list.
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setGeometry(32 + ContentShift, top, 100, label->heightForWidth(100));
    return label;
}

QComboBox* addList(QWidget* parent, const QStringList& items, int top)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->addItems(items);
    list->setCurrentIndex(-1);
    list->setGeometry(136 + ContentShift, top, 81, 21);
    return list;
}

QPushButton* addButton(QWidget* parent, const QString& caption, int left)
{
    auto* button = new DialogButton(caption, parent);
    button->setGeometry(left, 212, 67, 25);
    return button;
}

} // namespace

PortDialog::PortDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Ustawienia portu szeregowego"));
    setFont(formFont());
    setFixedSize(DialogWidth, 245);

    m_panel = new QFrame(this);
    m_panel->setGeometry(0, 0, DialogWidth, 201);
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Raised);

    m_portLabel = addLabel(m_panel, QStringLiteral("Port"), 32);
    m_speedLabel = addLabel(m_panel, QStringLiteral("Prędkość transmisji"), 64);
    m_dataBitsLabel = addLabel(m_panel, QStringLiteral("Bity danych"), 96);
    m_parityLabel = addLabel(m_panel, QStringLiteral("Parzystość"), 128);
    m_stopBitsLabel = addLabel(m_panel, QStringLiteral("Bity stopu"), 160);

    m_portBox = addList(m_panel,
                        {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}, 24);
    m_speedBox = addList(m_panel, {"1200", "2400", "4800", "9600", "19200", "38400"}, 56);
    m_dataBitsBox = addList(m_panel, {"7", "8"}, 88);
    m_parityBox = addList(m_panel, {"E", "O", "N"}, 120);
    m_stopBitsBox = addList(m_panel, {"1", "2"}, 152);

    m_okButton = addButton(this, QStringLiteral("OK"), 104 + ButtonShift);
    m_cancelButton = addButton(this, QStringLiteral("Anuluj"), 184 + ButtonShift);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_okButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_portBox);
    setTabOrder(m_portBox, m_speedBox);
    setTabOrder(m_speedBox, m_dataBitsBox);
    setTabOrder(m_dataBitsBox, m_parityBox);
    setTabOrder(m_parityBox, m_stopBitsBox);
}

void PortDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts at the first control of the tab order.
    m_okButton->setFocus(Qt::TabFocusReason);
}

} // namespace norvane
