// The command line's streams on Windows: redirected, text is UTF-8 whatever
// the code page and a progress line keeps its ESC[K; Ctrl-C ends a
// waiting program with the interrupt's status.
#include <QProcess>
#include <QtTest>

#include <qt_windows.h>

class WindowsConsoleTest : public QObject {
    Q_OBJECT

private slots:
    void redirectedTextIsUtf8();
    void ctrlCEndsWithStatus7();
};

void WindowsConsoleTest::redirectedTextIsUtf8()
{
    QProcess helper;
    helper.start(QStringLiteral(CONSOLE_HELPER), {QStringLiteral("text")});
    QVERIFY(helper.waitForStarted());
    helper.write("tak, proszę\n");
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(20000));

    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(helper.readAllStandardOutput(), QByteArray(u8"Zażółć gęślą jaźń\necho: tak, proszę\n"));
    QCOMPARE(helper.readAllStandardError(), QByteArray(u8"\r\x1b[Kpostęp 50% terminal: nie\n"));
}

void WindowsConsoleTest::ctrlCEndsWithStatus7()
{
    // The helper gets a console of its own, which this test then joins to
    // press Ctrl-C there, ignoring it itself.
    QProcess helper;
    helper.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_NEW_CONSOLE;
    });
    helper.start(QStringLiteral(CONSOLE_HELPER), {QStringLiteral("interrupt")});
    QVERIFY(helper.waitForReadyRead(20000));
    QCOMPARE(helper.readAllStandardOutput(), QByteArray("ready\n"));

    FreeConsole();
    QVERIFY2(AttachConsole(DWORD(helper.processId())), qPrintable(qt_error_string(int(GetLastError()))));
    QVERIFY(SetConsoleCtrlHandler(nullptr, TRUE));
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    QVERIFY(helper.waitForFinished(20000));
    FreeConsole();
    QCOMPARE(helper.exitCode(), 7);
}

QTEST_GUILESS_MAIN(WindowsConsoleTest)
#include "tst_windows_console.moc"
