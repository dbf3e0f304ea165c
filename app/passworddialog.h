// Asks the user for the password of a protected ZerezBase archive. The archive is unpacked
// on a background task: the question is put to the user on the GUI thread while the task
// waits for the answer.
#pragma once

#include <dialog.h>

class QLineEdit;

class PasswordDialog : public Dialog
{
    Q_OBJECT

public:
    PasswordDialog(const QString &archive, QWidget *parent = nullptr);

    QString password() const;
    QLineEdit *edit() const { return m_edit; }

    // The password typed, or an empty text when the user declined; from any thread.
    static QString ask(const QString &archive);

private:
    QLineEdit *m_edit;
};
