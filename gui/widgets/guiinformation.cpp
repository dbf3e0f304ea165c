/*
 * Clamps the application font's size and leaves the background call without effect.
 */
#include "guiinformation.h"

#include <QApplication>
#include <QFont>

int GuiInformation::defaultFontSize()
{
    const int size = QApplication::font().pointSize();
    return size < 9 ? 8 : qMin(size, 100);
}

void GuiInformation::ensureGrayBackground(QWidget *)
{
}
