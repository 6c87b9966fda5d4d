/*
 * Checks TurnaroundStats against fixed lists of samples. Each row of figures_data holds the
 * samples and the four figures expected of them; figures adds the samples one at a time, in the
 * order given, then compares the count and the figures.
 */
#include "tools/norvane-device/TurnaroundStats.h"

#include <QTest>

using namespace norvane::device;
using namespace std::chrono_literals;

// The summary's turnaround figures.
class TestTurnaroundStats : public QObject {
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
};

void TestTurnaroundStats::figures_data()
{
    QTest::addColumn<QList<qint64>>("samples");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("median");
    QTest::addColumn<qint64>("p99");
    QTest::addColumn<qint64>("maximum");
    // With no samples, each figure is expected to be zero.
    QTest::newRow("none") << QList<qint64>{} << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("one") << QList<qint64>{7} << qint64(7) << qint64(7) << qint64(7) << qint64(7);
    QTest::newRow("odd count, unsorted") << QList<qint64>{9, 1, 5} << qint64(1) << qint64(5) << qint64(9) << qint64(9);
    // The median goes by nearest rank too: of four values it is the second, 2, not the mean 2.5.
    // The 99th percentile, rank 3.96 rounded up, is the largest.
    QTest::newRow("even count") << QList<qint64>{4, 1, 3, 2} << qint64(1) << qint64(2) << qint64(4) << qint64(4);
    QList<qint64> hundred;
    for (qint64 i = 100; i >= 1; --i)
        hundred.append(i);
    // Nearest rank: the 99th of 100 values.
    QTest::newRow("hundred") << hundred << qint64(1) << qint64(50) << qint64(99) << qint64(100);
    // With 200 values the 99th percentile lies two ranks below the maximum: 0.99 times 200 is rank
    // 198.
    QList<qint64> twoHundred;
    for (qint64 i = 1; i <= 200; ++i)
        twoHundred.append(i);
    QTest::newRow("two hundred") << twoHundred << qint64(1) << qint64(100) << qint64(198) << qint64(200);
}

void TestTurnaroundStats::figures()
{
    QFETCH(QList<qint64>, samples);
    TurnaroundStats stats;
    for (qint64 s : samples)
        stats.add(std::chrono::nanoseconds(s));
    QCOMPARE(stats.count(), int(samples.size()));
    QTEST(qint64(stats.minimum().count()), "minimum");
    QTEST(qint64(stats.median().count()), "median");
    QTEST(qint64(stats.percentile99().count()), "p99");
    QTEST(qint64(stats.maximum().count()), "maximum");
}

QTEST_APPLESS_MAIN(TestTurnaroundStats)
#include "tst_turnaround_stats.moc"
