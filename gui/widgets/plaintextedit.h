// A multi-line editor for dialogs: Return accepts the dialog, Control+Return starts a new line.
#pragma once

#include <QPlainTextEdit>

class PlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
