// "Poprzednie kopie" on the offscreen platform, clicked as an operator does:
// the list of generations newest first, each button with its question
// answered Tak or Nie, the result line, the folder opened through
// QDesktopServices, and a restore refused while another process holds the
// working folder.
#include "app/HistoryDialog.h"

#include "tests/history/HistoryFolder.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ModalAnswerer.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

using namespace norvane;
using namespace norvane::history;
using norvane::test::ModalAnswerer;

namespace {

const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

// Takes the URLs QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TestAppHistoryDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listed();
    void restore_data();
    void restore();
    void restoreKeepsTheDialogAlive();
    void verify_data();
    void verify();
    void remove_data();
    void remove();
    void openFolder();
    void removePartial();
    void restoreRefusedWhileHeld();

private:
    void select(int row);
    QString localTime(int generation) const;

    std::unique_ptr<HistoryFolder> m_folder;
    std::unique_ptr<HistoryDialog> m_dialog;
    QList<QMap<QString, QByteArray>> m_sets;
    QStringList m_stamps;
};

void TestAppHistoryDialog::init()
{
    m_folder = std::make_unique<HistoryFolder>();
    m_sets = {sampleSet(4, 'a'), sampleSet(2, 'k'), sampleSet(1, 'r')};
    History history(m_folder->path());
    m_stamps.clear();
    for (const auto& set : m_sets) {
        const GenerationStamp kept = history.keepGeneration(kStart.addSecs(m_stamps.size() * 60)).stamp;
        for (const QString& name : m_folder->dataFiles().keys())
            QFile::remove(m_folder->filePath(name));
        m_folder->putSet(set);
        history.finishSession(kept, {}, 30);
        if (!kept.isNull())
            m_stamps << kept.name();
    }
    m_folder->put("3000000C.01.partial", "half a file");
    m_dialog = std::make_unique<HistoryDialog>(m_folder->path(), 30);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestAppHistoryDialog::cleanup()
{
    m_dialog.reset();
    m_folder.reset();
}

void TestAppHistoryDialog::select(int row)
{
    m_dialog->list()->setCurrentItem(m_dialog->list()->topLevelItem(row));
}

QString TestAppHistoryDialog::localTime(int generation) const
{
    return GenerationStamp::fromName(m_stamps[generation]).start().toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
}

void TestAppHistoryDialog::listed()
{
    QTreeWidget* list = m_dialog->list();
    QCOMPARE(list->topLevelItemCount(), 2);
    // Newest first: the second set, then the first; the folder holds the third.
    QCOMPARE(list->topLevelItem(0)->text(0), localTime(1));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("2"));
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("2"));
    QCOMPARE(list->topLevelItem(1)->text(0), localTime(0));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("4"));
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("4"));
    qint64 bytes = 0;
    for (const QByteArray& file : m_sets[0])
        bytes += file.size();
    QCOMPARE(list->topLevelItem(1)->text(2), QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat));
    for (QPushButton* needsOne : {m_dialog->restoreButton(), m_dialog->removeButton(), m_dialog->openButton()})
        QVERIFY(!needsOne->isEnabled());
    QVERIFY(m_dialog->verifyButton()->isEnabled());
    select(1);
    for (QPushButton* needsOne : {m_dialog->restoreButton(), m_dialog->removeButton(), m_dialog->openButton()})
        QVERIFY(needsOne->isEnabled());
    QTest::mouseClick(m_dialog->closeButton(), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
}

void TestAppHistoryDialog::restore_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Tak") << QMessageBox::Yes;
    QTest::newRow("Nie") << QMessageBox::No;
}

void TestAppHistoryDialog::restore()
{
    QFETCH(QMessageBox::StandardButton, answer);
    select(1);
    ModalAnswerer answerer;
    answerer.thenBox(answer);
    QTest::mouseClick(m_dialog->restoreButton(), Qt::LeftButton);
    QCOMPARE(answerer.stepsLeft(), 0);
    QCOMPARE(answerer.seen().size(), 1);
    norvane::test::verifyMessageBox(answerer.seen()[0], "Poprzednie kopie",
                                    QStringLiteral("Przywrócić pliki z danymi z kopii z %1?\n"
                                                   "Obecne pliki zostaną zachowane jako nowa kopia.")
                                        .arg(localTime(0)),
                                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const bool restored = answer == QMessageBox::Yes;
    QCOMPARE(m_folder->dataFiles(), restored ? m_sets[0] : m_sets[2]);
    QCOMPARE(fileContent(m_folder->filePath("3000000C.01.partial")), QByteArray("half a file"));
    // The restore kept the third set as a generation of its own.
    QCOMPARE(m_dialog->list()->topLevelItemCount(), restored ? 3 : 2);
    if (restored)
        QVERIFY2(m_dialog->resultLine()->text().startsWith(QStringLiteral("Przywrócono kopię z %1").arg(localTime(0))),
                 qPrintable(m_dialog->resultLine()->text()));
}

void TestAppHistoryDialog::restoreKeepsTheDialogAlive()
{
    // A set large enough that its restore spans several turns of the event loop.
    HistoryFolder large;
    constexpr int Files = 2000;
    QMap<QString, QByteArray> before;
    for (int i = 0; i < Files; ++i)
        before.insert(QStringLiteral("%1.01").arg(0x40000000 + i, 8, 16, QLatin1Char('0')).toUpper(), QByteArray(2000, char(i)));
    large.putSet(before);
    History history(large.path());
    const GenerationStamp kept = history.keepGeneration(kStart).stamp;
    for (const QString& name : before.keys())
        large.put(name, "other bytes");
    history.finishSession(kept, {}, 30);
    HistoryDialog dialog(large.path(), 30);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(0));

    // What the dialog shows while the restore runs, looked at between its steps.
    int looks = 0;
    bool barShown = true;
    bool locked = true;
    bool stayedOpen = true;
    QTimer look;
    connect(&look, &QTimer::timeout, &dialog, [&] {
        ++looks;
        barShown = barShown && dialog.progressBar()->isVisible();
        locked = locked && !dialog.closeButton()->isEnabled() && !dialog.verifyButton()->isEnabled()
                 && !dialog.restoreButton()->isEnabled() && !dialog.list()->isEnabled();
        dialog.reject();
        stayedOpen = stayedOpen && dialog.isVisible();
    });
    ModalAnswerer answerer;
    answerer.thenBox(QMessageBox::Yes, [&] { look.start(0); });
    QTest::mouseClick(dialog.restoreButton(), Qt::LeftButton);
    look.stop();
    QVERIFY2(looks > 0, "the restore held the event loop to its end");
    QVERIFY(barShown);
    QVERIFY(locked);
    QVERIFY(stayedOpen);
    QCOMPARE(large.dataFiles(), before);
    QVERIFY(!dialog.progressBar()->isVisible());
    QVERIFY(dialog.closeButton()->isEnabled());
    QVERIFY(dialog.list()->isEnabled());
    QCOMPARE(dialog.list()->topLevelItemCount(), 2);
}

void TestAppHistoryDialog::verify_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("text");
    const QString only = sampleSet(1, 'r').firstKey();
    QTest::newRow("folder") << -1 << false
                            << "Folder roboczy: wszystkie pliki z danymi są zgodne.\nNiekompletne (.partial): 3000000C.01.partial";
    QTest::newRow("folder, a changed byte") << -1 << true
                                            << "Folder roboczy: różnice.\nZmienione: " + only
                                                   + "\nNiekompletne (.partial): 3000000C.01.partial";
    QTest::newRow("generation") << 1 << false << "Kopia z %1: wszystkie pliki z danymi są zgodne.";
    QTest::newRow("generation, a changed byte") << 1 << true << "Kopia z %1: różnice.\nZmienione: 10000000.01";
}

void TestAppHistoryDialog::verify()
{
    QFETCH(int, row);
    QFETCH(bool, damaged);
    QFETCH(QString, text);
    if (damaged) {
        const QString path = row < 0 ? m_folder->filePath(sampleSet(1, 'r').firstKey())
                                     : m_folder->filePath(".norvane/history/" + m_stamps[0] + "/10000000.01");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(2));
        QCOMPARE(file.write("#"), 1);
    }
    if (row >= 0) {
        select(row);
        text = text.arg(localTime(0));
    }
    ModalAnswerer answerer;
    answerer.thenBox(QMessageBox::Ok);
    QTest::mouseClick(m_dialog->verifyButton(), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 1);
    norvane::test::verifyMessageBox(answerer.seen()[0], "Poprzednie kopie", text,
                                    damaged ? QMessageBox::Warning : QMessageBox::Information, QMessageBox::Ok,
                                    QMessageBox::Ok);
    QCOMPARE(m_dialog->resultLine()->text(), text);
}

void TestAppHistoryDialog::remove_data()
{
    restore_data();
}

void TestAppHistoryDialog::remove()
{
    QFETCH(QMessageBox::StandardButton, answer);
    select(0);
    ModalAnswerer answerer;
    answerer.thenBox(answer);
    QTest::mouseClick(m_dialog->removeButton(), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("Usunąć kopię z %1?").arg(localTime(1)));
    const bool removed = answer == QMessageBox::Yes;
    QCOMPARE(QFileInfo::exists(m_folder->filePath(".norvane/history/" + m_stamps[1])), !removed);
    QCOMPARE(m_dialog->list()->topLevelItemCount(), removed ? 1 : 2);
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
}

void TestAppHistoryDialog::openFolder()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    select(1);
    QTest::mouseClick(m_dialog->openButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_folder->filePath(".norvane/history/" + m_stamps[0]))});
}

void TestAppHistoryDialog::removePartial()
{
    ModalAnswerer answerer;
    answerer.thenBox(QMessageBox::No);
    answerer.thenBox(QMessageBox::Yes);
    QTest::mouseClick(m_dialog->removePartialButton(), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(m_folder->filePath("3000000C.01.partial")));
    QTest::mouseClick(m_dialog->removePartialButton(), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen()[1].text, QStringLiteral("Usunąć niekompletne pliki (1)?\n3000000C.01.partial"));
    QVERIFY(!QFileInfo::exists(m_folder->filePath("3000000C.01.partial")));
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
    QCOMPARE(m_dialog->resultLine()->text(), QStringLiteral("Usunięto niekompletne pliki: 3000000C.01.partial."));
}

void TestAppHistoryDialog::restoreRefusedWhileHeld()
{
    auto holder = startHelper({"lock", m_folder->path()}, "locked");
    QVERIFY(holder);
    select(1);
    ModalAnswerer answerer;
    answerer.thenBox(QMessageBox::Yes);
    answerer.thenBox(QMessageBox::Ok);
    QTest::mouseClick(m_dialog->restoreButton(), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 2);
    QVERIFY2(answerer.seen()[1].text.contains(QStringLiteral("history_helper (proces %1").arg(holder->processId())),
             qPrintable(answerer.seen()[1].text));
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
}

QTEST_MAIN(TestAppHistoryDialog)
#include "tst_app_history_dialog.moc"
