// The keys of kestro.ini by their table: the ranged rule and its status
// line for every integer key a session reads, and the six keys the program
// writes, in their order, leaving every key it only reads alone.
#include "settings/RangedSetting.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/settings/FileHelpers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace norvane;
using namespace norvane::test;

namespace {

// The data rows carry a key as its name, and this turns the name back into the table entry under
// test. Any name other than the first two ends at Keep, so rows for a further key need their own
// branch here first.
const RangedKey& rangedKey(const QString& name)
{
    if (name == QLatin1String("SettleMs"))
        return settingskeys::SettleMs;
    if (name == QLatin1String("HeadWaitMs"))
        return settingskeys::HeadWaitMs;
    return settingskeys::Keep;
}

QString settleLine(const QString& text, int used)
{
    // Both texts go in through one arg() call, which never looks for markers in what it has
    // inserted. Chained calls would: after "%3%1" went in, the second would replace the %1 inside
    // it with the number and leave %2 standing.
    return QStringLiteral("Nieprawidłowa wartość SettleMs \"%1\" (dozwolone 1-500), przyjęto %2 ms").arg(text, QString::number(used));
}

QString headWaitLine(const QString& text)
{
    // The 500 is fixed because the rows that use this line leave the default to the key.
    return QStringLiteral("Nieprawidłowa wartość HeadWaitMs \"%1\" (dozwolone 0-2000), przyjęto 500 ms").arg(text);
}

QString keepLine(const QString& text)
{
    return QStringLiteral("Nieprawidłowa wartość Keep \"%1\" w sekcji [History] (dozwolone 0-1000), przyjęto 30").arg(text);
}

} // namespace

class TestSettingsKeys : public QObject {
    Q_OBJECT
private slots:
    void rangedRule_data();
    void rangedRule();
    void rangedFromFile_data();
    void rangedFromFile();
    void writtenKeys();
};

// text: the key's text, "(missing)" for none; defaultValue: the caller's, -1
// for the key's own.
void TestSettingsKeys::rangedRule_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // -1 can mark "the key's own" because the rows that pass a default use positive ones.
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");

    QTest::newRow("SettleMs missing") << "SettleMs" << "(missing)" << 84 << 84 << QString();
    QTest::newRow("SettleMs lowest") << "SettleMs" << "1" << 84 << 1 << QString();
    QTest::newRow("SettleMs highest") << "SettleMs" << "500" << 84 << 500 << QString();
    // A value out of range falls back to the default and is not moved to the nearest bound: 0
    // gives 84, not 1.
    QTest::newRow("SettleMs below") << "SettleMs" << "0" << 84 << 84 << settleLine("0", 84);
    // The default changes from 84 to 50 here, so a status line with a fixed number would fail one
    // of the two rows.
    QTest::newRow("SettleMs above") << "SettleMs" << "501" << 50 << 50 << settleLine("501", 50);
    QTest::newRow("SettleMs not a number") << "SettleMs" << "fast" << 50 << 50 << settleLine("fast", 50);
    // Read with its prefix, 0x20 would be 32 and in range; the rule takes it as no number.
    QTest::newRow("SettleMs hexadecimal") << "SettleMs" << "0x20" << 50 << 50 << settleLine("0x20", 50);
    // Empty text is a rejected value with a status line, unlike a missing key, which gives the
    // default silently.
    QTest::newRow("SettleMs empty") << "SettleMs" << "" << 50 << 50 << settleLine("", 50);
    QTest::newRow("SettleMs, a % in the text") << "SettleMs" << "%3%1" << 50 << 50 << settleLine("%3%1", 50);

    QTest::newRow("HeadWaitMs missing") << "HeadWaitMs" << "(missing)" << -1 << 500 << QString();
    // 0 is a setting in its own right here and must not be taken for "nothing set", which would
    // give 500.
    QTest::newRow("HeadWaitMs 0") << "HeadWaitMs" << "0" << -1 << 0 << QString();
    QTest::newRow("HeadWaitMs highest") << "HeadWaitMs" << "2000" << -1 << 2000 << QString();
    QTest::newRow("HeadWaitMs below") << "HeadWaitMs" << "-1" << -1 << 500 << headWaitLine("-1");
    QTest::newRow("HeadWaitMs above") << "HeadWaitMs" << "2001" << -1 << 500 << headWaitLine("2001");
    QTest::newRow("HeadWaitMs not a number") << "HeadWaitMs" << "long" << -1 << 500 << headWaitLine("long");
    QTest::newRow("HeadWaitMs empty") << "HeadWaitMs" << "" << -1 << 500 << headWaitLine("");

    QTest::newRow("Keep missing") << "Keep" << "(missing)" << -1 << 30 << QString();
    QTest::newRow("Keep 0") << "Keep" << "0" << -1 << 0 << QString();
    QTest::newRow("Keep highest") << "Keep" << "1000" << -1 << 1000 << QString();
    QTest::newRow("Keep below") << "Keep" << "-1" << -1 << 30 << keepLine("-1");
    QTest::newRow("Keep above") << "Keep" << "1001" << -1 << 30 << keepLine("1001");
    QTest::newRow("Keep not a number") << "Keep" << "many" << -1 << 30 << keepLine("many");
    QTest::newRow("Keep empty") << "Keep" << "" << -1 << 30 << keepLine("");
}

void TestSettingsKeys::rangedRule()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, defaultValue);
    QFETCH(int, value);
    QFETCH(QString, line);
    // A null string stands for a missing key. The "" of the empty rows arrives as empty but not
    // null, and that difference is what separates the two cases.
    const QString given = text == QLatin1String("(missing)") ? QString() : text;
    const RangedSetting chosen = defaultValue < 0 ? chooseRangedSetting(rangedKey(key), given)
                                                  : chooseRangedSetting(rangedKey(key), given, defaultValue);
    QCOMPARE(chosen.value, value);
    QCOMPARE(chosen.rejectedLine, line);
    // A missing key counts as accepted too: the default is used, but there is nothing to report.
    QCOMPARE(chosen.accepted(), line.isEmpty());
}

// The file as a session's start reads it: a missing file, section or key is
// no setting, a key present with nothing after "=" is the empty text.
void TestSettingsKeys::rangedFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("settle");
    QTest::addColumn<int>("headWait");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("no file") << QByteArray() << 70 << 500 << 30 << QStringList();
    QTest::newRow("no sections") << QByteArray("[Com]\nPortNo=1\n") << 70 << 500 << 30 << QStringList();
    // Section and key names match in any case, and blanks around "=" do not become part of the
    // value.
    QTest::newRow("every key, names in another case")
        << QByteArray("[ports]\nsettlems = 20\nHEADWAITMS=0\n[history]\nkeep=3\n") << 20 << 0 << 3 << QStringList();
    QTest::newRow("empty values")
        << QByteArray("[Ports]\nSettleMs=\nHeadWaitMs=\n[History]\nKeep=\n") << 70 << 500 << 30
        << QStringList{settleLine("", 70), headWaitLine(""), keepLine("")};
    // 5000 is above Keep's limit, so reading it from the wrong section would show as an extra line
    // even though the value would still be 30.
    QTest::newRow("Keep in section Ports is no Keep")
        << QByteArray("[Ports]\nKeep=5000\n") << 70 << 500 << 30 << QStringList();
}

void TestSettingsKeys::rangedFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, settle);
    QFETCH(int, headWait);
    QFETCH(int, keep);
    QFETCH(QStringList, lines);
    QTemporaryDir folder;
    const QString path = folder.filePath("kestro.ini");
    // Empty content means that no file is created; the folder is new for each row, so the path
    // then leads nowhere.
    if (!content.isEmpty())
        QVERIFY(writeBytes(path, content));
    // The order of these reads is the order of the expected lines in the data rows. SettleMs gets
    // its default, 70, from the caller, the other two from their keys.
    const QList<RangedSetting> read{readRangedSetting(path, settingskeys::SettleMs, 70),
                                    readRangedSetting(path, settingskeys::HeadWaitMs),
                                    readRangedSetting(path, settingskeys::Keep)};
    QCOMPARE(read[0].value, settle);
    QCOMPARE(read[1].value, headWait);
    QCOMPARE(read[2].value, keep);
    QStringList seen;
    for (const RangedSetting& setting : read) {
        if (!setting.accepted())
            seen << setting.rejectedLine;
    }
    QCOMPARE(seen, lines);
    // Reading must leave the file byte for byte as it was, with its odd case, blanks and empty
    // values.
    QCOMPARE(readBytes(path), content);
}

void TestSettingsKeys::writtenKeys()
{
    QStringList written;
    for (const SettingsKey* key : settingskeys::WrittenKeys)
        written << QStringLiteral("%1/%2").arg(QLatin1String(key->section), QLatin1String(key->name));
    QCOMPARE(written, QStringList({"Com/PortNo", "Com/BaudRate", "Com/DataBits", "Com/Parity", "Com/StopBits",
                                   "Settings/DefaultDir"}));

    // A save writes those six in that order, into a file that lacks them,
    // and leaves the keys it only reads as they were, bad values included.
    QTemporaryDir folder;
    const QString path = folder.filePath("kestro.ini");
    // All three ranged values are ones the rule rejects, so a save that put defaults in their
    // place would change these bytes.
    const QByteArray readOnly = "[Ports]\nSettleMs=fast\nHeadWaitMs=9999\nCOM1=/dev/ttyUSB0\n[History]\nKeep=-1\n";
    QVERIFY(writeBytes(path, readOnly));
    // The initialiser is positional and its order is not the file's: the 2 comes out as StopBits
    // and the "O" as Parity, which is written before it.
    saveSettings(path, PortSettings{3, 2400, 7, 2, "O"}, "/srv/kasa");
    QCOMPARE(readBytes(path), readOnly
                                  + "[Com]\nPortNo=3\nBaudRate=2400\nDataBits=7\nParity=O\nStopBits=2\n"
                                    "[Settings]\nDefaultDir=/srv/kasa\n");
}

QTEST_GUILESS_MAIN(TestSettingsKeys)
#include "tst_settings_keys.moc"
