// Two queries about the environment of the widgets.
#pragma once

class QWidget;

class GuiInformation
{
public:
    // The application font's point size within 8 to 100 (an unset size gives 8).
    static int defaultFontSize();
    // Nothing to do on this platform; the board view and the notation panel call it.
    static void ensureGrayBackground(QWidget *widget);
};
