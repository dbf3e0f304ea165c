#include "plaintextedit.h"

#include <QKeyEvent>

void PlainTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && event->modifiers() == Qt::NoModifier) {
        event->ignore(); // left to the dialog's default button
        return;
    }
    if (isReturn && event->modifiers() == Qt::ControlModifier) {
        QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QPlainTextEdit::keyPressEvent(&plain);
        event->ignore();
        // The editor inserts nothing for a Return with Control.
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
