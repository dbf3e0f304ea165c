// A scrollable dialog for information texts too long for a message box.
#pragma once

#include "dialog.h"

class QDialogButtonBox;
class QTextBrowser;

class LongMessageDialog : public Dialog
{
    Q_OBJECT

public:
    explicit LongMessageDialog(QWidget *parent = nullptr);

    // Shows the text (plain or rich) over the active window and waits until it is closed.
    static void showMessage(const QString &text, const QString &title);

    // Makes the text area as tall as its text, up to two thirds of the active window (a
    // third of the screen without one); longer texts scroll.
    void fitContent();

    QTextBrowser *textBrowser() const { return m_textBrowser; }

private:
    QTextBrowser *m_textBrowser;
    QDialogButtonBox *m_buttonBox;
};
