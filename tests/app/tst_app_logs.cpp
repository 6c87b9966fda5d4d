// The two logs and the progress bar as the operator sees them: status lines
// that wrap within their box and stay one entry each, selection by mouse and
// keys, and a window that keeps painting the bar and the logs while messages
// stream in.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include "app/DisplayFrame.h"
#include "app/LogView.h"
#include "serial/SerialLine.h"

#include <QElapsedTimer>
#include <QFocusFrame>
#include <QFontDatabase>
#include <QImage>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");

// A log alone in a window of its own, in a fixed-pitch font: with every
// character as wide as the next, what fits in the box is counted in
// characters.
struct LogInWindow {
    LogInWindow()
        : frame(&window)
        , log(new LogView(frame, &window))
    {
        window.resize(400, 400);
        log->setGeometry(10, 10, 233, 300);
        log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        log->setWordWrap(true);
        window.show();
    }

    // How many characters of a word the box holds on one row.
    int charactersPerRow()
    {
        int fits = 0;
        for (int length = 1; length < 200; ++length) {
            log->addItem(QString(length, QLatin1Char('x')));
            if (log->rowCountOf(log->count() - 1) > 1)
                break;
            fits = length;
        }
        log->clear();
        return fits;
    }

    QWidget window;
    DisplayFrame frame;
    LogView* log;
};

// The colour the log fills a selected line with.
QColor highlightOf(const LogView* log)
{
    return log->palette().color(log->isActiveWindow() ? QPalette::Active : QPalette::Inactive,
                                QPalette::Highlight);
}

// Rows of the box (from the top of what it shows) that show the highlight.
QList<int> highlightedRows(LogView* log)
{
    const QImage shot = log->viewport()->grab().toImage();
    const QRgb highlight = highlightOf(log).rgb();
    QList<int> rows;
    for (int row = 0; row * log->rowHeight() < shot.height(); ++row) {
        const int y = row * log->rowHeight() + log->rowHeight() / 2;
        if (y < shot.height() && shot.pixel(shot.width() - 2, y) == highlight)
            rows.append(row);
    }
    return rows;
}

// Records what a widget showed each time it was painted.
class PaintRecorder : public QObject {
public:
    PaintRecorder(QWidget* widget, std::function<int()> shown)
        : m_shown(std::move(shown))
    {
        widget->installEventFilter(this);
    }

    const QList<int>& painted() const { return m_painted; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.append(m_shown());
        return false;
    }

private:
    std::function<int()> m_shown;
    QList<int> m_painted;
};

// Counts paints of the window under the bar that the bar did not follow: the
// bar would be missing from the screen until its next paint.
class BarCoverage : public QObject {
public:
    BarCoverage(QWidget* client, QProgressBar* bar)
        : m_bar(bar)
    {
        client->installEventFilter(this);
        bar->installEventFilter(this);
    }

    int uncovered() const { return m_uncovered + (m_waiting ? 1 : 0); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == m_bar) {
            m_waiting = false;
        } else if (m_bar->isVisible()
                   && static_cast<QPaintEvent*>(event)->region().intersects(m_bar->geometry())) {
            if (m_waiting)
                ++m_uncovered;
            m_waiting = true;
        }
        return false;
    }

private:
    QProgressBar* m_bar;
    bool m_waiting = false;
    int m_uncovered = 0;
};

#ifdef Q_OS_UNIX
// Counts the paints of any widget that came while a message of the device
// waited for its answer: the program had taken it from the line, and nothing
// had reached the device's side yet. The device's slave must be held.
class PaintsBeforeAnswer : public QObject {
public:
    explicit PaintsBeforeAnswer(const DevicePty& device)
        : m_device(device)
    {
        qApp->installEventFilter(this);
    }

    void awaitAnswer(bool awaiting) { m_awaiting = awaiting; }
    int count() const { return m_count; }

    // Runs the event loop until no widget has painted for quietMs: what an
    // earlier message changed is on screen before the next one is sent,
    // however slowly a loaded machine gets to it.
    bool settle(int quietMs, int timeoutMs = 5000)
    {
        QElapsedTimer waited;
        waited.start();
        m_sincePaint.start();
        while (!m_sincePaint.hasExpired(quietMs)) {
            if (waited.hasExpired(timeoutMs))
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        m_sincePaint.start();
        if (!m_awaiting)
            return false;
        // Taken by the program (nothing waits in the slave's input queue),
        // and nothing has come back yet.
        int answered = 0;
        ::ioctl(m_device.masterFd(), FIONREAD, &answered);
        if (m_device.pending() == 0 && answered == 0)
            ++m_count;
        return false;
    }

private:
    const DevicePty& m_device;
    bool m_awaiting = false;
    int m_count = 0;
    QElapsedTimer m_sincePaint;
};
#endif

QList<int> withoutRepeats(const QList<int>& values)
{
    QList<int> result;
    for (int value : values) {
        if (result.isEmpty() || result.constLast() != value)
            result.append(value);
    }
    return result;
}

} // namespace

class Logs : public ProgramFixture {
    Q_OBJECT

public:
    Logs()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void initTestCase();
    void statusLinesWrapWithinTheBox_data();
    void statusLinesWrapWithinTheBox();
    void wrappedLineIsOneEntry();
    void keysMoveByLines_data();
    void keysMoveByLines();
    void statusTextsNeedNoSidewaysScrolling();
    void recordLinesKeepOneRow();
    void redrawnLinesAreTheCurrentOnes_data();
    void redrawnLinesAreTheCurrentOnes();
    void barStepsPaintedOnceAFrame();
    void barAndLogsPaintedDuringTransfer();
    void focusFrameRingsTheLog_data();
    void focusFrameRingsTheLog();
    void answersComeBeforePaints();

private:
    int m_characters = 0;
};

void Logs::initTestCase()
{
    ProgramFixture::initTestCase();
    LogInWindow fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    m_characters = fixture.charactersPerRow();
    QVERIFY2(m_characters >= 12, qPrintable(QString::number(m_characters)));
}

void Logs::statusLinesWrapWithinTheBox_data()
{
    const int n = m_characters;
    const auto run = [](QChar c, int count) { return QString(count, c); };
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::newRow("a word that fills the box") << run('x', n) << 1;
    QTest::newRow("a word one character too long is broken") << run('x', n + 1) << 2;
    QTest::newRow("a word three boxes long") << run('x', 3 * n) << 3;
    QTest::newRow("two words that fit together") << run('a', n / 2 - 1) + ' ' + run('b', n / 2 - 1) << 1;
    // Broken anywhere, this would take two rows: "ab ccc" and "c de".
    QTest::newRow("words move down whole")
        << QStringLiteral("ab ") + run('c', n - 2) + QStringLiteral(" de") << 3;
    QTest::newRow("the space at a break takes no room") << run('a', n) + ' ' + run('b', n) << 2;
    QTest::newRow("leading spaces are kept, fitting") << run(' ', 4) + run('x', n - 4) << 1;
    QTest::newRow("leading spaces are kept, too long") << run(' ', 4) + run('x', n - 3) << 2;
    QTest::newRow("an empty line takes a row") << QString() << 1;
}

void Logs::statusLinesWrapWithinTheBox()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    LogInWindow fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    fixture.log->addItems({QStringLiteral("before"), text, QStringLiteral("after")});

    QCOMPARE(fixture.log->count(), 3);
    QCOMPARE(fixture.log->line(1), text);
    QCOMPARE(fixture.log->rowCountOf(1), rows);
    QCOMPARE(fixture.log->firstRowOf(2), 1 + rows);
    QVERIFY(!fixture.log->horizontalScrollBar()->isVisible());
}

void Logs::wrappedLineIsOneEntry()
{
    LogInWindow fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    LogView* log = fixture.log;
    const QString threeRows(3 * m_characters, QLatin1Char('w'));
    log->addItems({QStringLiteral("first"), threeRows, QStringLiteral("last")});

    // A click on the wrapped line's last row selects the whole line.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * log->rowHeight() + 2));
    QCOMPARE(log->currentRow(), 1);
    QTRY_COMPARE(highlightedRows(log), QList<int>({1, 2, 3}));

    QTest::keyClick(log, Qt::Key_Down);
    QCOMPARE(log->currentRow(), 2);
    QTRY_COMPARE(highlightedRows(log), QList<int>({4}));

    // Clearing takes the whole line and the selection with it.
    log->clear();
    QCOMPARE(log->count(), 0);
    QCOMPARE(log->currentRow(), -1);
    QTRY_COMPARE(highlightedRows(log), QList<int>());
    log->addItem(QStringLiteral("new"));
    QCOMPARE(log->currentRow(), -1);
    QCOMPARE(log->rowCountOf(0), 1);
}

void Logs::keysMoveByLines_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("down from nothing selected") << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("down") << 3 << int(Qt::Key_Down) << 4;
    QTest::newRow("down at the end") << 99 << int(Qt::Key_Down) << 99;
    QTest::newRow("up") << 3 << int(Qt::Key_Up) << 2;
    QTest::newRow("up at the top") << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("end") << 3 << int(Qt::Key_End) << 99;
    QTest::newRow("home") << 50 << int(Qt::Key_Home) << 0;
    // Every line takes one row here; the box shows rows 0 to 22 whole.
    QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 22;
    QTest::newRow("page up") << 50 << int(Qt::Key_PageUp) << 28;
    QTest::newRow("page down near the end") << 90 << int(Qt::Key_PageDown) << 99;
}

void Logs::keysMoveByLines()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    LogInWindow fixture;
    LogView* log = fixture.log;
    log->setGeometry(10, 10, 233, 23 * log->rowHeight() + 2 * log->frameWidth());
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    for (int line = 0; line < 100; ++line)
        log->addItem(QString::number(line));
    log->setCurrentRow(start);

    QTest::keyClick(log, Qt::Key(key));

    QCOMPARE(log->currentRow(), expected);
    // The new current line is brought into view with the next frame.
    QScrollBar* bar = log->verticalScrollBar();
    QTRY_VERIFY(bar->value() <= expected && expected < bar->value() + 23);
}

void Logs::statusTextsNeedNoSidewaysScrolling()
{
    ProgramUnderTest program;
    LogView* log = statusLog(program.mainWindow);
    QVERIFY(QTest::qWaitForWindowExposed(&program.mainWindow));
    log->addItem(QString::fromUtf8(ConnectionLostText));

    QCOMPARE(log->lines(), idleLines() << QString::fromUtf8(ConnectionLostText));
    QVERIFY(!log->horizontalScrollBar()->isVisible());
    // Lines wider than the box take more rows; the others one each.
    const QFontMetrics metrics(log->font());
    for (int row = 0; row < log->count(); ++row) {
        const int width = metrics.horizontalAdvance(log->line(row));
        if (width > log->viewport()->width())
            QVERIFY2(log->rowCountOf(row) > 1, qPrintable(log->line(row)));
        else if (width < log->viewport()->width() - 2 * metrics.averageCharWidth())
            QVERIFY2(log->rowCountOf(row) == 1, qPrintable(log->line(row)));
    }
}

void Logs::recordLinesKeepOneRow()
{
    ProgramUnderTest program;
    LogView* log = recordLog(program.mainWindow);
    QVERIFY(QTest::qWaitForWindowExposed(&program.mainWindow));
    const QString wide = QStringLiteral("Rekord 1>  PLU#001234 ") + QString(60, QLatin1Char('#'));
    log->addItems({QStringLiteral("8"), wide, QStringLiteral("8")});

    QCOMPARE(log->rowCountOf(1), 1);
    QCOMPARE(log->firstRowOf(2), 2);
    // The box scrolls sideways to show the rest of a wide line.
    QScrollBar* sideways = log->horizontalScrollBar();
    QTRY_VERIFY(sideways->isVisible());
    QVERIFY(sideways->maximum() > 0);
    log->clear();
    QTRY_VERIFY(!sideways->isVisible());
}

void Logs::redrawnLinesAreTheCurrentOnes_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("change");
    for (const bool wrap : {true, false}) {
        for (const char* change : {"cleared", "font", "width"})
            QTest::addRow("%s, %s", wrap ? "wrapped" : "one row", change) << wrap << QString::fromLatin1(change);
    }
}

// A log keeps what it drew of its lines for the next picture: after it is
// cleared and filled anew, or its font or width changes, it shows the same
// as a new log with the lines it holds then.
void Logs::redrawnLinesAreTheCurrentOnes()
{
    QFETCH(bool, wrap);
    QFETCH(QString, change);
    const QStringList before{QStringLiteral("pierwsza linia tekstu, dość długa, żeby się zawinęła w polu"),
                             QStringLiteral("druga"), QStringLiteral("trzecia linia")};
    const QStringList after{QStringLiteral("inna"), QStringLiteral("zupełnie inna linia, również dość długa, by się zawinąć"),
                            QStringLiteral("x")};
    LogInWindow used;
    LogInWindow fresh;
    for (LogInWindow* fixture : {&used, &fresh})
        fixture->log->setWordWrap(wrap);
    QVERIFY(QTest::qWaitForWindowExposed(&used.window));
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.window));
    used.log->addItems(before);
    QTest::qWait(2 * DisplayFrame::IntervalMs);
    const QImage first = used.log->viewport()->grab().toImage();

    QStringList shown = before;
    if (change == QLatin1String("cleared")) {
        used.log->clear();
        used.log->addItems(after);
        shown = after;
    } else if (change == QLatin1String("font")) {
        QFont larger = used.log->font();
        larger.setPointSize(larger.pointSize() + 4);
        used.log->setFont(larger);
        fresh.log->setFont(larger);
    } else {
        used.log->resize(used.log->width() - 60, used.log->height());
        fresh.log->resize(fresh.log->width() - 60, fresh.log->height());
    }
    fresh.log->addItems(shown);
    QTest::qWait(2 * DisplayFrame::IntervalMs);
    const QImage redrawn = used.log->viewport()->grab().toImage();
    QVERIFY(redrawn != first);
    QCOMPARE(redrawn, fresh.log->viewport()->grab().toImage());
}

// A bar stepped faster than frames come: its steps do not each paint the
// window, and its last step is painted with the next frame.
void Logs::barStepsPaintedOnceAFrame()
{
    QWidget window;
    DisplayFrame frame(&window);
    auto* bar = new QProgressBar(&window);
    bar->setRange(0, 24);
    bar->setGeometry(10, 10, 233, 16);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(2 * DisplayFrame::IntervalMs);
    PaintRecorder recorder(bar, [bar] { return bar->value(); });

    for (int step = 1; step <= 10; ++step)
        bar->setValue(step);

    QVERIFY2(recorder.painted().size() <= 1, qPrintable(QString::number(recorder.painted().size())));
    QTRY_VERIFY(!recorder.painted().isEmpty() && recorder.painted().constLast() == 10);
}

// A read session of many record frames, sent as fast as the program answers:
// every picture of the window shows the bar, the bar is painted with its
// steps as they come, and once the stream slows down every step is shown.
void Logs::barAndLogsPaintedDuringTransfer()
{
    DevicePty& device = *m_device;
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    device.write(wakeUp());
    QCOMPARE(device.read(1), Ack);
    QTest::qWait(2 * DisplayFrame::IntervalMs);

    BarCoverage coverage(mainWindow.centralWidget(), progressBar(mainWindow));
    PaintRecorder bar(progressBar(mainWindow), [&] { return progressBar(mainWindow)->value(); });
    PaintRecorder records(recordLog(mainWindow)->viewport(), [&] { return recordLog(mainWindow)->count(); });
    PaintRecorder status(statusLog(mainWindow)->viewport(), [&] { return statusLog(mainWindow)->count(); });

    const int files = 12;
    const int framesPerFile = 20;
    int frame = 0;
    for (int file = 0; file < files; ++file) {
        device.write(fileHeader(hex("12 37 01 A0") + static_cast<char>(file)));
        QCOMPARE(device.read(1), Ack);
        for (int slot = 0; slot < framesPerFile; ++slot, ++frame) {
            const char end = slot == framesPerFile - 1 ? 0x03 : 0x17;
            device.write(recordFrame(40, end, static_cast<char>(slot), 0x1000 + frame, frame));
            QCOMPARE(device.read(1), Ack);
        }
    }
    const QList<int> paintedWhileStreaming = withoutRepeats(bar.painted());

    // Slowly now: each step stays for several frames.
    const int slowFrames = 4;
    QList<int> slowSteps;
    device.write(fileHeader(hex("12 37 01 B0 00")));
    QCOMPARE(device.read(1), Ack);
    for (int slot = 0; slot < slowFrames; ++slot, ++frame) {
        const char end = slot == slowFrames - 1 ? 0x03 : 0x17;
        device.write(recordFrame(40, end, static_cast<char>(slot), 0x1000 + frame, frame));
        QCOMPARE(device.read(1), Ack);
        QTest::qWait(4 * DisplayFrame::IntervalMs);
        slowSteps.append(progressBar(mainWindow)->value());
    }

    QCOMPARE(coverage.uncovered(), 0);
    // While the stream ran, the bar was painted again and again with new steps.
    QVERIFY2(paintedWhileStreaming.size() >= 3, qPrintable(QString::number(paintedWhileStreaming.size())));
    const QList<int> painted = withoutRepeats(bar.painted());
    QCOMPARE(painted.mid(painted.size() - slowSteps.size()), slowSteps);
    // Both logs were painted with their new lines, the last ones included.
    QVERIFY(withoutRepeats(records.painted()).size() >= 3);
    QCOMPARE(records.painted().constLast(), recordLog(mainWindow)->count());
    QCOMPARE(status.painted().constLast(), statusLog(mainWindow)->count());
    QCOMPARE(statusLog(mainWindow)->count(), files + 1);
    // The selected last record line is in view.
    QScrollBar* scroll = recordLog(mainWindow)->verticalScrollBar();
    QCOMPARE(recordLog(mainWindow)->currentRow(), recordLog(mainWindow)->count() - 1);
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    QCOMPARE(operatorAtBoxes.seen().size(), 0);
}

void Logs::focusFrameRingsTheLog_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("byTab");
    QTest::newRow("status log, by Tab") << QStringLiteral("statusLog") << true;
    QTest::newRow("status log, by a click") << QStringLiteral("statusLog") << false;
    QTest::newRow("record log, by Tab") << QStringLiteral("recordLog") << true;
    QTest::newRow("record log, by a click") << QStringLiteral("recordLog") << false;
}

// However the focus came, a frame around the box shows it, and goes with it.
void Logs::focusFrameRingsTheLog()
{
    QFETCH(QString, log);
    QFETCH(bool, byTab);
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    mainWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    // No line selected: nothing else in the box shows the focus.
    LogView* view = namedPart<LogView>(&mainWindow, log.toLatin1().constData());
    view->setCurrentRow(-1);
    QWidget* client = view->parentWidget();
    // The box and a few pixels around it, where a frame goes.
    const QRect around = view->geometry().adjusted(-3, -3, 3, 3);
    const QImage unfocused = client->grab(around).toImage();

    if (byTab) {
        workingFolderEdit(mainWindow)->setFocus();
        QTest::keyClick(&mainWindow, Qt::Key_Tab);
        if (log == QLatin1String("recordLog"))
            QTest::keyClick(&mainWindow, Qt::Key_Tab);
    } else {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    QVERIFY(view->hasFocus());
    // The click selected a line; the frame alone is looked at.
    view->setCurrentRow(-1);

    QFocusFrame* frame = nullptr;
    for (QFocusFrame* candidate : mainWindow.findChildren<QFocusFrame*>()) {
        if (candidate->isVisible())
            frame = candidate;
    }
    QVERIFY(frame);
    QCOMPARE(frame->widget(), view);
    QVERIFY(client->grab(around).toImage() != unfocused);

    chooseFolderButton(mainWindow)->setFocus();
    QVERIFY(!frame->isVisible());
    QCOMPARE(client->grab(around).toImage(), unfocused);
}

// Each message changes what the window shows (the status log, the bar's
// text and step, the record log) after a pause long enough for a frame to
// be due at once: none of it is painted before the device has its answer.
void Logs::answersComeBeforePaints()
{
#ifndef Q_OS_UNIX
    QSKIP("what has reached the device's end is read from its pseudo-terminal");
#else
    DevicePty& device = *m_device;
    QVERIFY(device.holdSlave());
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);

    PaintsBeforeAnswer paints(device);
    const QList<std::pair<const char*, QByteArray>> messages{
        {"wake-up block", wakeUp()},
        {"file header", fileHeader(hex("12 37 01 A0 00"))},
        {"first frame", recordFrame(40, 0x17, 0, 0x1000, 1)},
        {"next frame", recordFrame(40, 0x17, 1, 0x1001, 2)},
        {"last frame", recordFrame(40, 0x03, 2, 0x1002, 3)},
        {"next file's header", fileHeader(hex("12 37 01 A1 00"))},
        {"next file's only frame", recordFrame(40, 0x03, 0, 0x1003, 4)},
    };
    for (const auto& [what, message] : messages) {
        QVERIFY2(paints.settle(2 * DisplayFrame::IntervalMs), what);
        paints.awaitAnswer(true);
        device.write(message);
        QCOMPARE(device.read(1), Ack);
        paints.awaitAnswer(false);
        QVERIFY2(paints.count() == 0, what);
    }
    // What the messages changed was painted after all.
    QTRY_COMPARE(progressBar(mainWindow)->text(), QStringLiteral("Plik 2: 1237A100.01 – 40 B"));
    QCOMPARE(operatorAtBoxes.seen().size(), 0);
#endif
}

QTEST_MAIN(Logs)
#include "tst_app_logs.moc"
