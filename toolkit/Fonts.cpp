/*
 * Builds a window font from the desktop's general font, replacing its families and size.
 */
#include "toolkit/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace tavrel {

QFont WindowFont(const QString& family, int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Families are tried in order when a glyph is missing.
    font.setFamilies({family, font.family(), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace tavrel
