// The small white and black side icons of lists (the cross-table's colours).
#pragma once

#include <QPixmap>

class IconFactory
{
public:
    // A square of that size (negative: half the application font's height) with a black
    // outline, filled white or black.
    static QPixmap whiteColor(int size = -1);
    static QPixmap blackColor(int size = -1);
    static int validSize(int size);
};
