// The system's errors in the operator's words: the common ones in Polish,
// recognised by their number or by the message the system wrote, the rest
// in the system's own words; and the data files' errors that carry them.
#include "platform/FolderDataStore.h"
#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace norvane;

class SystemErrorTextTest : public QObject {
    Q_OBJECT
private slots:
    void commonErrorsInPolish_data();
    void commonErrorsInPolish();
    void otherErrorsInTheSystemsWords();
    void aQtFileErrorInPolish();
    void aDataFileErrorInPolish_data();
    void aDataFileErrorInPolish();
};

void SystemErrorTextTest::commonErrorsInPolish_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("no space") << ENOSPC << "brak miejsca na dysku";
#ifdef EDQUOT
    QTest::newRow("quota") << EDQUOT << "przekroczono przydział miejsca na dysku";
#endif
    QTest::newRow("no permission") << EACCES << "brak uprawnień";
    QTest::newRow("not permitted") << EPERM << "brak uprawnień";
    QTest::newRow("read-only") << EROFS << "system plików jest tylko do odczytu";
    QTest::newRow("no such file") << ENOENT << "nie ma takiego pliku ani folderu";
    QTest::newRow("busy") << EBUSY << "urządzenie lub zasób jest zajęty";
    QTest::newRow("input/output error") << EIO << "błąd wejścia/wyjścia";
    QTest::newRow("file too large") << EFBIG << "plik przekracza dozwolony rozmiar";
    QTest::newRow("not a folder") << ENOTDIR << "to nie jest folder";
    QTest::newRow("not a terminal") << ENOTTY << "to nie jest terminal";
}

// By its number, and by the message the system words for it, as Qt's
// errorString() carries it, with or without a full stop.
void SystemErrorTextTest::commonErrorsInPolish()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    const QString systemMessage = QString::fromLocal8Bit(std::strerror(error));

    QCOMPARE(systemErrorText(error), text);
    QCOMPARE(systemErrorText(systemMessage), text);
    QCOMPARE(systemErrorText(systemMessage + '.'), text);
}

void SystemErrorTextTest::otherErrorsInTheSystemsWords()
{
    const QString protocol = QString::fromLocal8Bit(std::strerror(EPROTO));
    QCOMPARE(systemErrorText(EPROTO), protocol);
    QCOMPARE(systemErrorText(protocol + '.'), protocol);
    QCOMPARE(systemErrorText(QStringLiteral("Nieznany błąd urządzenia.")), QStringLiteral("Nieznany błąd urządzenia"));
}

void SystemErrorTextTest::aQtFileErrorInPolish()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile missing(folder.filePath("missing"));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QCOMPARE(systemErrorText(missing.errorString()), QStringLiteral("nie ma takiego pliku ani folderu"));
}

void SystemErrorTextTest::aDataFileErrorInPolish_data()
{
    QTest::addColumn<QString>("entry"); // in the way of NAME.partial, or "" for a missing folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder gone") << "" << "Nie ma takiego pliku ani folderu";
    QTest::newRow("a folder in the staging copy's place") << "1A370B05.01.partial/" << "Plik już istnieje";
}

void SystemErrorTextTest::aDataFileErrorInPolish()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString working = folder.path();
    if (entry.isEmpty())
        working += QStringLiteral("/gone");
    else
        QVERIFY(QDir(working).mkpath(entry));
    FolderDataStore store(working.toStdString());

    try {
        store.beginFile("1A370B05.01");
        QFAIL("the staging copy was created");
    } catch (const DataFileError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Nie można utworzyć pliku \"%1/1A370B05.01.partial\". %2").arg(working, reason));
    }
}

QTEST_GUILESS_MAIN(SystemErrorTextTest)
#include "tst_session_system_error_text.moc"
