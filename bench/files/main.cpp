// norvane-bench-files: writes sets of data files exactly as the program stores
// them and lists their names on stdout, one a line.
#include "bench/files/LargeFiles.h"
#include "bench/files/SmallFiles.h"
#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace norvane;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes data files as the program stores them into --out and lists their names.\n"
        "--generate N writes the simulator's generated set of N files (any N, the same\n"
        "files as norvane-device save --generate N for the same --seed); --large SLOTS\n"
        "writes two files of SLOTS full slots each, --small N writes N files of one slot\n"
        "each (names ending in .02)."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("out"), QStringLiteral("Folder to write to."), QStringLiteral("folder")},
        {QStringLiteral("generate"), QStringLiteral("Generated files."), QStringLiteral("count")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the generated files (default 1)."), QStringLiteral("seed"),
         QStringLiteral("1")},
        {QStringLiteral("large"), QStringLiteral("Two files of this many slots."), QStringLiteral("slots")},
        {QStringLiteral("small"), QStringLiteral("Files of one slot each (at most 65536)."), QStringLiteral("count")},
    });
    parser.process(application);

    QTextStream err(stderr);
    const QString folder = parser.value(QStringLiteral("out"));
    // The flags start true because toInt runs only for an option that was given; an absent one
    // keeps its count at 0 and passes the check below.
    bool countOk = true;
    bool seedOk = true;
    bool slotsOk = true;
    bool smallOk = true;
    const int count = parser.isSet(QStringLiteral("generate")) ? parser.value(QStringLiteral("generate")).toInt(&countOk) : 0;
    // Needs no isSet test, as the option has a default; a negative seed fails toUInt and is
    // refused with the rest.
    const quint32 seed = parser.value(QStringLiteral("seed")).toUInt(&seedOk);
    const int slotCount = parser.isSet(QStringLiteral("large")) ? parser.value(QStringLiteral("large")).toInt(&slotsOk) : 0;
    const int smallCount = parser.isSet(QStringLiteral("small")) ? parser.value(QStringLiteral("small")).toInt(&smallOk) : 0;
    // A count of 0 is the same as leaving the option out, so --generate 0 alone is refused. The
    // limit of 65536 is the number of different names the two counting bytes in smallFiles can
    // give; one more file would repeat the first name.
    if (folder.isEmpty() || !countOk || !seedOk || !slotsOk || !smallOk || count < 0 || slotCount < 0 || smallCount < 0
        || smallCount > 65536 || (count == 0 && slotCount == 0 && smallCount == 0)) {
        err << "norvane-bench-files: give --out and --generate N, --large SLOTS and/or --small N" << Qt::endl;
        return 2;
    }

    // One list gathers the sets in a fixed order, generated, large, small, whatever the order of
    // the options; the names are printed in that order too.
    QList<device::DeviceFile> files;
    if (count > 0)
        files = device::generateFiles(count, seed);
    if (slotCount > 0)
        files += bench::largeFiles(slotCount);
    if (smallCount > 0)
        files += bench::smallFiles(smallCount);
    QString error;
    // Writing comes before listing, so a failure leaves stdout empty, and status 6 tells it from
    // the 2 of bad arguments.
    if (!device::writeDataFiles(folder, files, &error)) {
        err << "norvane-bench-files: " << error << Qt::endl;
        return 6;
    }
    QTextStream out(stdout);
    for (const device::DeviceFile& file : files)
        out << file.fileName() << '\n';
    return 0;
}
