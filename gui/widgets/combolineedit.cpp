/*
 * Signals the four list keys and accepts them, so the line edit itself never acts on them.
 */
#include "combolineedit.h"

#include <QKeyEvent>

void ComboLineEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        emit keyPressed(event->key());
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}
