// The one way the history writes an amount of bytes, in the window's and the
// command line's lists of generations and in the free-space refusal alike:
// whole bytes below 1 kB, then one decimal, with a point in any locale.
#include "session/history/SizeText.h"

#include <QLocale>
#include <QTest>

using namespace norvane::history;

class TestHistorySizeText : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
};

void TestHistorySizeText::sizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "0 B";
    QTest::newRow("below a kB") << qint64(1023) << "1023 B";
    QTest::newRow("one kB") << qint64(1024) << "1.0 kB";
    QTest::newRow("rounded up") << qint64(4 * 1024 + 973) << "5.0 kB";
    QTest::newRow("below a MB") << qint64(1024 * 1024 - 1) << "1024.0 kB";
    QTest::newRow("one MB") << qint64(1024 * 1024) << "1.0 MB";
    QTest::newRow("1.6 MB") << qint64(1677722) << "1.6 MB";
    QTest::newRow("beyond 2 GB") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
}

void TestHistorySizeText::sizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    QCOMPARE(sizeText(bytes), text);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(sizeText(bytes), text);
}

QTEST_GUILESS_MAIN(TestHistorySizeText)
#include "tst_history_size_text.moc"
