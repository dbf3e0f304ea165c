#include "dialog.h"

#include <screen.h>

#include <QEvent>
#include <QScreen>
#include <QWindow>

Dialog::Dialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{ }

bool Dialog::event(QEvent *event)
{
    if (Screen::isMoveScreenEvent(event))
        fitToScreen();
    else if (event->type() == QEvent::Show && windowHandle()) {
        // Window managers on X11 send no event for the end of a title-bar drag: the window's
        // move onto another screen is the cue there.
        connect(windowHandle(), &QWindow::screenChanged, this, &Dialog::fitToScreen, Qt::UniqueConnection);
    }
    return QDialog::event(event);
}

void Dialog::fitToScreen()
{
    Screen::fit(this, QSize(-1, -1));
}
