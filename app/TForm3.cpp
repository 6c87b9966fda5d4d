#include "app/TForm3.h"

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

QLabel* AddLabel(QWidget* parent, const QString& text, int top)
{
    // A caption wider than the room before its list wraps instead of hiding
    // under the list.
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setGeometry(32 + ContentShift, top, 100, label->heightForWidth(100));
    return label;
}

QComboBox* AddList(QWidget* parent, const QStringList& items, int top)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->addItems(items);
    list->setCurrentIndex(-1);
    list->setGeometry(136 + ContentShift, top, 81, 21);
    return list;
}

QPushButton* AddButton(QWidget* parent, const QString& caption, int left)
{
    auto* button = new DialogButton(caption, parent);
    button->setGeometry(left, 212, 67, 25);
    return button;
}

} // namespace

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Ustawienia portu szeregowego"));
    setFont(FormFont());
    setFixedSize(DialogWidth, 245);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, DialogWidth, 201);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    Label1 = AddLabel(Panel1, QStringLiteral("Port"), 32);
    Label2 = AddLabel(Panel1, QStringLiteral("Prędkość transmisji"), 64);
    Label3 = AddLabel(Panel1, QStringLiteral("Bity danych"), 96);
    Label4 = AddLabel(Panel1, QStringLiteral("Parzystość"), 128);
    Label5 = AddLabel(Panel1, QStringLiteral("Bity stopu"), 160);

    ComboBox1 = AddList(Panel1,
                        {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}, 24);
    ComboBox2 = AddList(Panel1, {"1200", "2400", "4800", "9600", "19200", "38400"}, 56);
    ComboBox3 = AddList(Panel1, {"7", "8"}, 88);
    ComboBox4 = AddList(Panel1, {"E", "O", "N"}, 120);
    ComboBox5 = AddList(Panel1, {"1", "2"}, 152);

    BitBtn1 = AddButton(this, QStringLiteral("OK"), 104 + ButtonShift);
    BitBtn2 = AddButton(this, QStringLiteral("Anuluj"), 184 + ButtonShift);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, ComboBox1);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, ComboBox3);
    setTabOrder(ComboBox3, ComboBox4);
    setTabOrder(ComboBox4, ComboBox5);
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts at the first control of the tab order.
    BitBtn1->setFocus(Qt::TabFocusReason);
}

} // namespace norvane
