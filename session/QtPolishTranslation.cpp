/*
 * Loads each Polish catalogue into a translator of its own and installs it on the running
 * application, so that a missing one does not cost the other.
 */
#include "session/QtPolishTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace norvane {

namespace {

// The catalogues of the Qt modules the program uses.
const char* const QtCatalogues[] = {"qtbase_pl", "qtserialport_pl"};

} // namespace

void installQtPolishTranslation()
{
    QCoreApplication* application = QCoreApplication::instance();
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    const QString ofQt = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : QtCatalogues) {
        auto* translator = new QTranslator(application);
        const QString name = QString::fromLatin1(catalogue);
        // The second folder is tried only when the first load fails. An installed translator stays
        // with the application, its parent; one that loaded nothing is deleted at once.
        if (translator->load(name, besideProgram) || translator->load(name, ofQt))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace norvane
