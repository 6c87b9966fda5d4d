/*
 * Starts from the system's general font; the sans-serif hint guides substitution if its family is
 * missing.
 */
#include "app/FormFont.h"

#include <QFontDatabase>

namespace norvane {

QFont formFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

} // namespace norvane
