/*
 * Registers the embedded font through a function-local static, so the loading runs once and later
 * calls return the stored family.
 */
#include "figurinefont.h"

#include <QFontDatabase>
#include <QStringList>

QString FigurineFont::load()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/ZerezFigurine.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}
