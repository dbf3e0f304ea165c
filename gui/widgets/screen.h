// Keeping windows and dialogs on the screen they are moved to.
#pragma once

#include <QSize>

class QEvent;
class QWidget;

class Screen
{
public:
    // True when the widget's screen differs from the one last recorded for it (always the first time).
    static bool hasScreenChanged(QWidget *widget);
    // After a screen change: resizes the widget to the size (its own size when the size is
    // not positive) limited to the screen's available area less the frame; true when resized.
    static bool fit(QWidget *widget, QSize size);
    // The size a target gets on a screen with that available area, less the margins.
    static QSize fittedSize(QSize target, QSize available, int marginX, int marginY);
    // The end of moving a window by its title (a non-client mouse release).
    static bool isMoveScreenEvent(QEvent *event);
};
