/*
 * Turns a colour role into "#rrggbb" text from the settings, with one process-wide flag choosing
 * between the light and the dark key.
 */
#include "palette.h"

#include <configuration.h>
#include <services.h>

#include <QColor>

#include <atomic>

namespace {

// Atomic, so one thread can switch the appearance while another asks for a colour.
std::atomic<bool> darkAppearance {false};

} // namespace

void Palette::setDarkAppearance(bool dark)
{
    darkAppearance = dark;
}

bool Palette::isDarkAppearance()
{
    return darkAppearance;
}

QString Palette::colorName(Color color)
{
    const bool dark = darkAppearance;
    int key;
    switch (color) {
    case CommentColor:
        key = dark ? Configuration::gameViewCommentColorDark : Configuration::gameViewCommentColor;
        break;
    case MainlineColor:
        key = dark ? Configuration::gameViewMainlineColorDark : Configuration::gameViewMainlineColor;
        break;
    case NagColor:
        key = dark ? Configuration::gameViewNagColorDark : Configuration::gameViewNagColor;
        break;
    case VariationColor:
        key = dark ? Configuration::gameViewVariationColorDark : Configuration::gameViewVariationColor;
        break;
    default:
        return QStringLiteral("#000000");
    }
    // Empty or unreadable text makes an invalid QColor and gives black in either appearance; a
    // name such as "red" becomes "#ff0000".
    const QColor value(Services::configuration()->textValue(key));
    return value.isValid() ? value.name() : QStringLiteral("#000000");
}
