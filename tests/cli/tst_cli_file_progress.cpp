// A file's line on the command line: what its bytes count, and its rate over
// its own time from its first message to its last, shown only once that
// time is a second or more.
#include "cli/FileProgress.h"

#include <QRegularExpression>
#include <QTest>

using norvane::cli::FileProgress;

class TestFileProgress : public QObject {
    Q_OBJECT
private slots:
    void bytesSayWhatTheyCount_data();
    void bytesSayWhatTheyCount();
    void rateOverTheFilesOwnTime();
    void waitBeforeTheFirstMessageIsNotTheFilesTime();
};

void TestFileProgress::bytesSayWhatTheyCount_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QString>("text");
    QTest::newRow("received") << false << QStringLiteral("1A370B05.01: odebrano z linii 518 B, bloki: 2");
    QTest::newRow("sent") << true << QStringLiteral("1A370B05.01: wysłano na linię 518 B, bloki: 2");
}

// A quick file shows no rate: over so short a time it would say nothing.
void TestFileProgress::bytesSayWhatTheyCount()
{
    QFETCH(bool, sending);
    QFETCH(QString, text);
    FileProgress file;
    file.begin(QStringLiteral("1A370B05.01"), sending);
    file.advance(512, 1);
    file.advance(6, 2);
    QCOMPARE(file.text(), text);
}

void TestFileProgress::rateOverTheFilesOwnTime()
{
    FileProgress file;
    file.begin(QStringLiteral("1A370B05.01"), false);
    file.advance(512, 1);
    QTest::qWait(FileProgress::RateShownFromMs + 100);
    file.advance(512, 2);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^1A370B05\\.01: odebrano z linii 1024 B, bloki: 2, (\\d+) B/s$"))
            .match(file.text());
    QVERIFY2(match.hasMatch(), qPrintable(file.text()));
    // 1024 B over a little more than a second.
    QVERIFY2(match.captured(1).toInt() > 0 && match.captured(1).toInt() < 1024, qPrintable(file.text()));
}

// The file's time starts at its first message, not at its header.
void TestFileProgress::waitBeforeTheFirstMessageIsNotTheFilesTime()
{
    FileProgress file;
    file.begin(QStringLiteral("1A370B05.01"), false);
    QTest::qWait(FileProgress::RateShownFromMs + 100);
    file.advance(512, 1);
    file.advance(30, 2);
    QCOMPARE(file.text(), QStringLiteral("1A370B05.01: odebrano z linii 542 B, bloki: 2"));
}

QTEST_GUILESS_MAIN(TestFileProgress)
#include "tst_cli_file_progress.moc"
