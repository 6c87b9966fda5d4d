// The system's errors in the operator's words: the common ones in Polish,
// recognised by their number or by the message the system wrote, the rest
// in the system's own words; and the data files' errors that carry them.
#include "platform/FolderDataStore.h"
#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

using namespace norvane;

// The number and message tests call systemErrorText directly. The last two reach its texts through
// a QFile and through FolderDataStore, which shows that the message still is recognised after
// passing through them.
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

// The system's own message for an error number, as Qt's errorString()
// carries it.
static QString systemMessage(int error)
{
#ifdef Q_OS_WIN
    // The message is asked of the system, not written out, because its wording depends on the
    // platform and on the language set there.
    return qt_error_string(error);
#else
    return QString::fromLocal8Bit(std::strerror(error));
#endif
}

// The two platforms have their own lists, as the numbers differ and some errors exist on one side
// only. Several numbers may share one text: both "disk full" codes on Windows, or EACCES and EPERM
// elsewhere.
void SystemErrorTextTest::commonErrorsInPolish_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
#ifdef Q_OS_WIN
    QTest::newRow("disk full") << int(ERROR_DISK_FULL) << "brak miejsca na dysku";
    QTest::newRow("handle disk full") << int(ERROR_HANDLE_DISK_FULL) << "brak miejsca na dysku";
    QTest::newRow("quota") << 1295 /* ERROR_DISK_QUOTA_EXCEEDED */ << "przekroczono przydział miejsca na dysku";
    QTest::newRow("access denied") << int(ERROR_ACCESS_DENIED) << "brak uprawnień";
    QTest::newRow("write-protected") << int(ERROR_WRITE_PROTECT) << "system plików jest tylko do odczytu";
    QTest::newRow("no such file") << int(ERROR_FILE_NOT_FOUND) << "nie ma takiego pliku ani folderu";
    QTest::newRow("no such path") << int(ERROR_PATH_NOT_FOUND) << "nie ma takiego pliku ani folderu";
    QTest::newRow("busy") << int(ERROR_BUSY) << "urządzenie lub zasób jest zajęty";
    QTest::newRow("held by another program") << int(ERROR_SHARING_VIOLATION) << "plik jest otwarty w innym programie";
    QTest::newRow("locked by another program") << int(ERROR_LOCK_VIOLATION) << "plik jest zablokowany przez inny program";
    QTest::newRow("device error") << int(ERROR_IO_DEVICE) << "błąd wejścia/wyjścia";
    QTest::newRow("data error") << int(ERROR_CRC) << "błąd wejścia/wyjścia";
    QTest::newRow("file too large") << int(ERROR_FILE_TOO_LARGE) << "plik przekracza dozwolony rozmiar";
    QTest::newRow("not a folder") << int(ERROR_DIRECTORY) << "to nie jest folder";
    QTest::newRow("not ready") << int(ERROR_NOT_READY) << "urządzenie nie jest gotowe";
    QTest::newRow("file exists") << int(ERROR_FILE_EXISTS) << "plik już istnieje";
    QTest::newRow("already exists") << int(ERROR_ALREADY_EXISTS) << "plik już istnieje";
#else
    QTest::newRow("no space") << ENOSPC << "brak miejsca na dysku";
#ifdef EDQUOT
    // Guarded by its own #ifdef, since a platform may lack this error number.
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
#endif
}

// By its number, and by the message the system words for it, as Qt's
// errorString() carries it, with or without a full stop.
void SystemErrorTextTest::commonErrorsInPolish()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    const QString message = systemMessage(error);

    // The three calls must agree: the number, the plain message and the message with a full stop
    // added all lead to the same Polish text.
    QCOMPARE(systemErrorText(error), text);
    QCOMPARE(systemErrorText(message), text);
    QCOMPARE(systemErrorText(message + '.'), text);
}

void SystemErrorTextTest::otherErrorsInTheSystemsWords()
{
#ifdef Q_OS_WIN
    // The error picked here must stay one that has no Polish text. If a translation is added for
    // it, this test needs another number.
    const int other = int(ERROR_GEN_FAILURE);
#else
    const int other = EPROTO;
#endif
    // The expected text is the system's message without surrounding blanks and without any closing
    // full stop, so that a caller can put it inside a sentence of its own.
    QString own = systemMessage(other).trimmed();
    while (own.endsWith('.'))
        own.chop(1);
    QCOMPARE(systemErrorText(other), own);
    QCOMPARE(systemErrorText(own + '.'), own);
    // A message that matches no system error passes through unchanged except for its full stop.
    QCOMPARE(systemErrorText(QStringLiteral("Nieznany błąd urządzenia.")), QStringLiteral("Nieznany błąd urządzenia"));
}

void SystemErrorTextTest::aQtFileErrorInPolish()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile missing(folder.filePath("missing"));
    // The open has to fail first: only then does errorString() hold the system's message for a
    // missing file.
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QCOMPARE(systemErrorText(missing.errorString()), QStringLiteral("nie ma takiego pliku ani folderu"));
}

void SystemErrorTextTest::aDataFileErrorInPolish_data()
{
    QTest::addColumn<QString>("entry"); // in the way of NAME.partial, or "" for a missing folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder gone") << "" << "Nie ma takiego pliku ani folderu";
    // The closing slash makes this a folder. It takes the name the store needs for its staging
    // copy, so creating that file fails even though the working folder is fine.
    QTest::newRow("a folder in the staging copy's place") << "1A370B05.01.partial/" << "Plik już istnieje";
}

void SystemErrorTextTest::aDataFileErrorInPolish()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString working = folder.path();
    // Without an entry the store is pointed at a subfolder that was never made. Otherwise the
    // obstacle is put in place before the store is used.
    if (entry.isEmpty())
        working += QStringLiteral("/gone");
    else
        QVERIFY(QDir(working).mkpath(entry));
    FolderDataStore store(working.toStdString());

    try {
        store.beginFile("1A370B05.01");
        // Reached only if beginFile did not throw; without it, a store that succeeds would pass
        // the test silently.
        QFAIL("the staging copy was created");
    } catch (const DataFileError& error) {
        // The message names the staging copy, not the data file that was asked for, with the
        // separators of the platform. The reason is a sentence of its own here, so it starts with
        // a capital, unlike the bare texts tested above.
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Nie można utworzyć pliku \"%1\". %2")
                     .arg(QDir::toNativeSeparators(working + "/1A370B05.01.partial"), reason));
    }
}

QTEST_GUILESS_MAIN(SystemErrorTextTest)
#include "tst_session_system_error_text.moc"
