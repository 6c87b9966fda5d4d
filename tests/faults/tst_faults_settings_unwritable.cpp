// A settings file that was read at start-up but cannot be written when the
// operator's choice is saved: the port dialog shows its own error box and
// then itself again, the folder dialog the standard error box; the file
// stays exactly as it was.
#include "FaultConditions.h"
#include "tests/app/DevicePty.h"
#include "tests/app/ModalAnswerer.h"
#include "tests/app/ProgramUnderTest.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <variant>

using namespace norvane;
using namespace norvane::test;

namespace {

enum class Way { FileSizeLimit, ReadOnlyMount };

// Comment lines, which every save keeps, make the file far longer than the
// file-size limit below; the port's lock file still fits under it.
constexpr rlim_t SizeLimit = 1024;
QByteArray Padding()
{
    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "; kept by every save, line " + QByteArray::number(i) + " of the padding\n";
    return lines;
}

// Holds the settings file unwritable for as long as it lives.
class UnwritableSettings {
public:
    explicit UnwritableSettings(Way way)
    {
        if (way == Way::FileSizeLimit)
            m_hold.emplace<FileSizeLimit>(SizeLimit);
        else
            m_hold.emplace<ReadOnlyFile>(SettingsPath());
    }
    bool Active() const
    {
        if (const auto* limit = std::get_if<FileSizeLimit>(&m_hold))
            return limit->Active();
        return std::get<ReadOnlyFile>(m_hold).Active();
    }

private:
    std::variant<std::monostate, FileSizeLimit, ReadOnlyFile> m_hold;
};

} // namespace

class SettingsUnwritable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void portDialogOk_data();
    void portDialogOk();
    void folderDialog_data();
    void folderDialog();

private:
    void Ways();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DevicePty> m_device;
    QByteArray m_settings;
};

void SettingsUnwritable::initTestCase()
{
    SetUpApplicationAsProgram();
}

void SettingsUnwritable::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_device = std::make_unique<DevicePty>();
    QVERIFY(m_folder->isValid());
    QVERIFY(m_device->IsValid());
    m_settings = Padding() + StandardSettings(m_folder->path(), {{"COM1", m_device->SlavePath()}});
    QVERIFY(m_settings.size() > static_cast<qsizetype>(SizeLimit));
    WriteSettings(m_settings);
}

void SettingsUnwritable::cleanup()
{
    m_device.reset();
    m_folder.reset();
}

void SettingsUnwritable::Ways()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("file-size limit") << Way::FileSizeLimit;
    QTest::newRow("read-only mount") << Way::ReadOnlyMount;
}

void SettingsUnwritable::portDialogOk_data()
{
    Ways();
}

void SettingsUnwritable::portDialogOk()
{
    QFETCH(Way, way);

    ProgramUnderTest program;
    TForm1& form = program.form1;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("OK", [](QDialog* dialog) {
        static_cast<TForm3*>(dialog)->ComboBox2->setCurrentIndex(3); // 9600
        return true;
    });
    // The port opened with the new settings; what failed is the save.
    bool openAtBox = false;
    operatorAtBoxes.ThenBox(QMessageBox::Ok, [&] { openAtBox = form.VaComm1.IsOpen(); });
    int speedShownAgain = -1;
    operatorAtBoxes.ThenDialog("Anuluj", [&](QDialog* dialog) {
        speedShownAgain = static_cast<TForm3*>(dialog)->ComboBox2->currentIndex();
        return true;
    });

    {
        const UnwritableSettings hold(way);
        if (!hold.Active())
            QSKIP("binding a file read-only over itself is not permitted here");
        QTest::mouseClick(form.ToolButton5, Qt::LeftButton);
    }

    QCOMPARE(operatorAtBoxes.Seen().size(), 3);
    QCOMPARE(operatorAtBoxes.Seen()[0].className, QStringLiteral("norvane::TForm3"));
    const SeenModal& box = operatorAtBoxes.Seen()[1];
    QCOMPARE(box.caption, QStringLiteral("Błąd konfiguracji COM"));
    QCOMPARE(box.text, QStringLiteral("Niewłaściwe ustawienia portu szeregowego"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(openAtBox);
    QCOMPARE(operatorAtBoxes.Seen()[2].className, QStringLiteral("norvane::TForm3"));
    QCOMPARE(speedShownAgain, 3);
    QVERIFY(!form.VaComm1.IsOpen());
    QCOMPARE(ReadSettings(), m_settings);
}

void SettingsUnwritable::folderDialog_data()
{
    Ways();
}

void SettingsUnwritable::folderDialog()
{
    QFETCH(Way, way);

    ProgramUnderTest program;
    TForm1& form = program.form1;
    ModalAnswerer operatorAtBoxes;
    // The settings are saved whichever way the dialog closes.
    operatorAtBoxes.ThenDialog("Anuluj");
    operatorAtBoxes.ThenBox(QMessageBox::Ok);

    {
        const UnwritableSettings hold(way);
        if (!hold.Active())
            QSKIP("binding a file read-only over itself is not permitted here");
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    }

    QCOMPARE(operatorAtBoxes.Seen().size(), 2);
    QCOMPARE(operatorAtBoxes.Seen()[0].className, QStringLiteral("norvane::TForm2"));
    const SeenModal& box = operatorAtBoxes.Seen()[1];
    QCOMPARE(box.caption, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(box.text, "Unable to write to " + SettingsPath() + ".");
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(ReadSettings(), m_settings);
    NORVANE_CHECK(VerifyIdle(form));
}

QTEST_MAIN(SettingsUnwritable)
#include "tst_faults_settings_unwritable.moc"
