/*
 * Builds the port dialog with fixed positions and translates between list positions and port
 * settings through shared value tables, whose order the captions repeat. Choosing a port number
 * refills the device list from the system's ports and that number's mapping, and the line below
 * the list then tells the state of the chosen device. A timer that runs while the dialog is shown
 * repeats the look at the system and refills the list only when the offer differs from m_offer.
 * The given settings are kept, so a list without a selection gives its old value back; the port
 * alone becomes 0.
 */
#include "app/PortDialog.h"

#include "app/DialogButton.h"
#include "app/FormFont.h"
#include "lineformat/LineValues.h"
#include "serial/DefaultDevicePath.h"
#include "serial/PortDiagnosis.h"
#include "serial/SystemPorts.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <array>

namespace norvane {

namespace {

// Captions keep the order of the values, since selectKnown and readSelected go from a caption to
// its value by position alone.
template <std::size_t N>
QStringList captions(const std::array<int, N>& values)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts;
}

// One caption per entry of PortNumbers in the same order, because selectedPortNumber uses the list
// position as an index into that table.
QStringList portCaptions()
{
    QStringList texts;
    for (int number : PortNumbers)
        texts << comPortName(number);
    return texts;
}

template <std::size_t N>
QStringList captions(const std::array<const char*, N>& values)
{
    QStringList texts;
    for (const char* value : values)
        texts << QString::fromLatin1(value);
    return texts;
}

// Selects the position of value in the list's values; a value the list
// does not offer leaves the list alone.
template <typename Values, typename Value>
void selectKnown(QComboBox* list, const Values& values, const Value& value)
{
    const int position = positionOf(values, value);
    if (position >= 0)
        list->setCurrentIndex(position);
}

// The value at the selected position; unchanged when nothing is selected.
template <typename Values, typename Value>
void readSelected(const QComboBox* list, const Values& values, Value& value)
{
    const int position = list->currentIndex();
    // The upper bound guards the table access should a list ever hold more entries than its table.
    // The conversion to Value lets a table hold another type than the setting does.
    if (position >= 0 && position < static_cast<int>(values.size()))
        value = Value(values[static_cast<std::size_t>(position)]);
}

// Wide enough for the caption in a window manager's title bar beside its
// buttons (257 px cut it to "Ustawienia… regowego" under openbox); the
// labels and lists keep their places in the middle, the buttons at the right.
constexpr int DialogWidth = 440;
// Half of the added width, rounded down: (440 - 257) / 2 is 91, so labels start at 32 + 91 = 123
// and lists at 136 + 91 = 227.
constexpr int ContentShift = (DialogWidth - 257) / 2;
// The whole added width, 183: OK starts at 104 + 183 = 287 and Anuluj at 184 + 183 = 367, ending
// at 434 of 440.
constexpr int ButtonShift = DialogWidth - 257;
// The device behind the port goes between the panel and the buttons.
constexpr int DeviceTop = 207;
// Just below the device's state text, which ends at 207 + 42 + 50 = 299; a taller text or a lower
// DeviceTop needs this moved too.
constexpr int ButtonTop = 300;
constexpr int DialogHeight = ButtonTop + 33;
// How often the system's ports are looked at while the dialog is open.
constexpr int DeviceWatchMs = 1000;

QLabel* addLabel(QWidget* parent, const QString& text, int top)
{
    // A caption wider than the room before its list wraps instead of hiding
    // under the list.
    auto* label = new QLabel(text, parent);
    // Wrapping goes on before heightForWidth is asked, or the height would be that of a single
    // line and a wrapped caption would be cut.
    label->setWordWrap(true);
    label->setGeometry(32 + ContentShift, top, 100, label->heightForWidth(100));
    return label;
}

QComboBox* addList(QWidget* parent, const QStringList& items, int top)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->addItems(items);
    // Qt selects the first entry when an empty list is filled. Without this a list nobody set
    // would look chosen, and portSettings would return its first value instead of the given one.
    list->setCurrentIndex(-1);
    list->setGeometry(136 + ContentShift, top, 81, 21);
    return list;
}

QPushButton* addButton(QWidget* parent, const QString& caption, int left)
{
    auto* button = new DialogButton(caption, parent);
    button->setGeometry(left, ButtonTop, 67, 25);
    return button;
}

} // namespace

PortDialog::PortDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Ustawienia portu szeregowego"));
    // Set before the labels are made: they inherit this font, and addLabel measures their height
    // in it.
    setFont(formFont());
    setFixedSize(DialogWidth, DialogHeight);

    m_panel = new QFrame(this);
    m_panel->setGeometry(0, 0, DialogWidth, 201);
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Raised);

    m_portLabel = addLabel(m_panel, QStringLiteral("Port"), 32);
    m_speedLabel = addLabel(m_panel, QStringLiteral("Prędkość transmisji"), 64);
    m_dataBitsLabel = addLabel(m_panel, QStringLiteral("Bity danych"), 96);
    m_parityLabel = addLabel(m_panel, QStringLiteral("Parzystość"), 128);
    m_stopBitsLabel = addLabel(m_panel, QStringLiteral("Bity stopu"), 160);

    m_portBox = addList(m_panel, portCaptions(), 24);
    m_speedBox = addList(m_panel, captions(BaudRates), 56);
    m_dataBitsBox = addList(m_panel, captions(DataBitValues), 88);
    m_parityBox = addList(m_panel, captions(ParityLetters), 120);
    m_stopBitsBox = addList(m_panel, captions(StopBitValues), 152);
    m_portBox->setObjectName(QStringLiteral("portBox"));
    m_speedBox->setObjectName(QStringLiteral("speedBox"));
    m_dataBitsBox->setObjectName(QStringLiteral("dataBitsBox"));
    m_parityBox->setObjectName(QStringLiteral("parityBox"));
    m_stopBitsBox->setObjectName(QStringLiteral("stopBitsBox"));

    m_okButton = addButton(this, QStringLiteral("OK"), 104 + ButtonShift);
    m_cancelButton = addButton(this, QStringLiteral("Anuluj"), 184 + ButtonShift);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    m_deviceLabel = new QLabel(QStringLiteral("Urządzenie portu:"), this);
    m_deviceLabel->setGeometry(8, DeviceTop, DialogWidth - 16, 16);
    m_deviceBox = new QComboBox(this);
    m_deviceBox->setObjectName(QStringLiteral("deviceBox"));
    // Typed, a device the system does not list (a pseudo-terminal, a
    // network serial port) can be chosen as well.
    m_deviceBox->setEditable(true);
    // Enter must not add typed text as an entry, as the list has to keep matching m_offer.
    m_deviceBox->setInsertPolicy(QComboBox::NoInsert);
    m_deviceBox->setGeometry(8, DeviceTop + 17, DialogWidth - 16, 22);
    m_deviceState = new QLabel(this);
    m_deviceState->setObjectName(QStringLiteral("deviceState"));
    m_deviceState->setWordWrap(true);
    m_deviceState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_deviceState->setGeometry(8, DeviceTop + 42, DialogWidth - 16, 50);
    connect(m_portBox, &QComboBox::currentIndexChanged, this, &PortDialog::offerDevices);
    // Only the operator's own pick emits activated, so refilling the list in code never changes a
    // mapping. The pick is stored under its COM number and is selected again when the operator
    // returns to that number.
    connect(m_deviceBox, &QComboBox::activated, this, [this] {
        if (selectedPortNumber() > 0)
            m_mappings[selectedPortNumber()] = chosenDevice();
    });
    // Both signals are needed: picking an entry moves the index, while typing changes only the
    // text.
    connect(m_deviceBox, &QComboBox::currentIndexChanged, this, &PortDialog::showDeviceState);
    connect(m_deviceBox, &QComboBox::editTextChanged, this, &PortDialog::showDeviceState);

    // Each call places its second widget right after its first, so the pairs run as a chain from
    // OK, where showEvent puts the focus.
    setTabOrder(m_okButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_portBox);
    setTabOrder(m_portBox, m_speedBox);
    setTabOrder(m_speedBox, m_dataBitsBox);
    setTabOrder(m_dataBitsBox, m_parityBox);
    setTabOrder(m_parityBox, m_stopBitsBox);
    setTabOrder(m_stopBitsBox, m_deviceBox);

    m_deviceWatch = new QTimer(this);
    m_deviceWatch->setInterval(DeviceWatchMs);
    connect(m_deviceWatch, &QTimer::timeout, this, &PortDialog::followDevices);
    // No port is selected yet, so this disables the device list and shows the request to choose a
    // port.
    offerDevices();
}

// Gives 0 when no port is selected; the callers treat 0 as no port and offer no device for it.
int PortDialog::selectedPortNumber() const
{
    return m_portBox->currentIndex() >= 0 ? PortNumbers[static_cast<std::size_t>(m_portBox->currentIndex())] : 0;
}

// Replaces the whole map, including picks made in the dialog so far, and rebuilds the device list
// from the new one.
void PortDialog::setPortMappings(const QMap<int, QString>& mappings)
{
    m_mappings = mappings;
    offerDevices();
}

// Goes by the text shown, not the current index, because typing leaves the index on an entry the
// text no longer matches. A text equal to an offered caption gives that entry's device; other text
// is itself the device, without surrounding spaces.
QString PortDialog::chosenDevice() const
{
    const int offered = m_deviceBox->findText(m_deviceBox->currentText());
    return offered >= 0 ? m_deviceBox->itemData(offered).toString() : m_deviceBox->currentText().trimmed();
}

// The new offer is also stored in m_offer, which followDevices compares with. Callers block the
// box's signals and set the selection afterwards.
void PortDialog::fillDeviceBox(int number)
{
    m_deviceBox->clear();
    m_offer = number > 0 ? offeredDevices(systemSerialPorts(), comPortName(number), m_mappings.value(number))
                         : QList<OfferedDevice>();
    for (const OfferedDevice& offered : std::as_const(m_offer))
        m_deviceBox->addItem(offered.text, offered.device);
}

void PortDialog::offerDevices()
{
    // Clearing and filling would otherwise run showDeviceState, and so a port diagnosis, on
    // half-built lists; it is called once at the end instead.
    const QSignalBlocker quiet(m_deviceBox);
    const int number = selectedPortNumber();
    m_deviceBox->setEnabled(number > 0);
    fillDeviceBox(number);
    if (number > 0) {
        const QString mapped = m_mappings.value(number);
        // A number without a mapping selects the last entry of the offer.
        m_deviceBox->setCurrentIndex(mapped.isEmpty() ? m_deviceBox->count() - 1 : m_deviceBox->findData(mapped));
    }
    showDeviceState();
}

void PortDialog::followDevices()
{
    const int number = selectedPortNumber();
    // An unchanged offer leaves the list alone, so the timer does not disturb an entry or a text
    // being typed.
    if (number > 0
        && offeredDevices(systemSerialPorts(), comPortName(number), m_mappings.value(number)) != m_offer) {
        // Taken before the refill, which clears the text it is read from.
        const QString chosen = chosenDevice();
        const QSignalBlocker quiet(m_deviceBox);
        fillDeviceBox(number);
        // A device no longer listed stays chosen, as though typed.
        const int kept = m_deviceBox->findData(chosen);
        if (kept >= 0)
            m_deviceBox->setCurrentIndex(kept);
        else
            m_deviceBox->setEditText(chosen);
    }
    // Refreshed even when the offer is the same: a typed device can appear, vanish or change its
    // permissions without altering the list.
    showDeviceState();
}

void PortDialog::showDeviceState()
{
    const int number = selectedPortNumber();
    if (number == 0) {
        m_deviceState->setText(QStringLiteral("Wybierz port."));
        return;
    }
    const QString comName = comPortName(number);
    // An empty choice stands for the number's default path, so that path is the one diagnosed and
    // shown.
    const QString device = chosenDevice().isEmpty() ? defaultDevicePath(comName) : chosenDevice();
    const PortDiagnosis diagnosis = diagnosePort(device, comName);
    const QString state = diagnosis.mayOpen ? QStringLiteral("urządzenie jest i ten użytkownik może je otworzyć.")
                                            : diagnosis.reason;
    // One arg call with three texts replaces the markers in a single pass, so a percent sign in a
    // device path is not taken for a marker.
    m_deviceState->setText(QStringLiteral("%1 = %2: %3").arg(comName, device, state));
}

void PortDialog::setPortSettings(const PortSettings& settings)
{
    // Kept whole as the base of portSettings, which overwrites only what the lists can answer.
    m_given = settings;
    // A port the list does not offer shows none; the other lists keep what
    // they showed.
    m_portBox->setCurrentIndex(positionOf(PortNumbers, settings.portNo));
    // Setting the port above also refills the device list through currentIndexChanged when the
    // selection moves. The remaining four lists have no such follower.
    selectKnown(m_speedBox, BaudRates, settings.baudRate);
    selectKnown(m_dataBitsBox, DataBitValues, settings.dataBits);
    selectKnown(m_parityBox, ParityLetters, settings.parity);
    selectKnown(m_stopBitsBox, StopBitValues, settings.stopBits);
}

PortSettings PortDialog::portSettings() const
{
    PortSettings chosen = m_given;
    // Unlike the other values the port is overwritten even without a selection, so a given port
    // the list does not offer comes back as 0.
    chosen.portNo = selectedPortNumber();
    readSelected(m_speedBox, BaudRates, chosen.baudRate);
    readSelected(m_dataBitsBox, DataBitValues, chosen.dataBits);
    readSelected(m_parityBox, ParityLetters, chosen.parity);
    readSelected(m_stopBitsBox, StopBitValues, chosen.stopBits);
    return chosen;
}

void PortDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts at the first control of the tab order, its focus
    // shown as though the operator had come there with Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    m_okButton->setFocus(Qt::TabFocusReason);
    // Started at each showing and stopped in hideEvent, so a hidden dialog does not keep asking
    // the system for its ports.
    m_deviceWatch->start();
}

void PortDialog::hideEvent(QHideEvent* event)
{
    m_deviceWatch->stop();
    QDialog::hideEvent(event);
}

} // namespace norvane
