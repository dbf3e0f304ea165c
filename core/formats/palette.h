// The named colours of the application with their light and dark values. Until the
// panel frame's palette exists, the game-view colours come straight from the settings
// and the appearance is light unless told otherwise.
#pragma once
#include <QString>

class Palette
{
public:
    enum Color { CommentColor = 18, MainlineColor = 19, NagColor = 20, VariationColor = 21 };

    // The colour as "#rrggbb" for the current appearance.
    static QString colorName(Color color);
    static void setDarkAppearance(bool dark);
    static bool isDarkAppearance();
};
