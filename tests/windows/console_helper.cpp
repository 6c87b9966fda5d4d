// A command-line program's streams and interrupt, as the Windows console
// test drives them: "text" writes Polish text and a rewritten progress line
// and echoes a line of input; "interrupt" waits for Ctrl-C or Ctrl-Break and
// ends with status 7, as a session does.
#include "platform/Console.h"
#include "platform/InterruptSignal.h"

#include <QCoreApplication>
#include <QTimer>

using namespace norvane::cli;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("text")) {
        printOut(QStringLiteral("Zażółć gęślą jaźń"));
        writeErr(QStringLiteral("\r\x1b[Kpostęp 50%"));
        printErr(QStringLiteral(" terminal: %1").arg(errorIsTerminal() ? QStringLiteral("tak") : QStringLiteral("nie")));
        printOut(QStringLiteral("echo: ") + readInputLine());
        return 0;
    }
    InterruptSignal interrupt;
    QObject::connect(&interrupt, &InterruptSignal::interrupted, &app, [] { QCoreApplication::exit(7); });
    QTimer::singleShot(0, [] { printOut(QStringLiteral("ready")); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    return app.exec();
}
