#include "session/QtPolishTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace norvane {

namespace {

// The catalogues of the Qt modules the program uses.
const char* const QtCatalogues[] = {"qtbase_pl", "qtserialport_pl"};

QString translationsFolder()
{
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    if (QFileInfo::exists(QDir(besideProgram).filePath(QStringLiteral("qtbase_pl.qm"))))
        return besideProgram;
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

} // namespace

void installQtPolishTranslation()
{
    QCoreApplication* application = QCoreApplication::instance();
    const QString folder = translationsFolder();
    for (const char* catalogue : QtCatalogues) {
        auto* translator = new QTranslator(application);
        if (translator->load(QString::fromLatin1(catalogue), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace norvane
