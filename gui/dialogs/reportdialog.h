// The problem report: the user's description with the runtime information, the changed
// settings and the log, composed for the user to send from their own mail program or to
// paste elsewhere. The program itself sends nothing.
#pragma once

#include "dialog.h"

#include <email.h>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

class ReportDialog : public Dialog
{
    Q_OBJECT

public:
    explicit ReportDialog(QWidget *parent = nullptr);

    void setRuntimeInformation(const QString &text) { m_runtimeInformation = text; }
    QString text() const;
    // The mail handed over by `send`; tests replace its runner and opener.
    Email &email() { return m_email; }

    // The support recipient: a display name and the address in angle brackets.
    static QString recipient();

public slots:
    void send();
    void copy();
    void checkCompleteness();

private:
    static QString configurationLines();

    QLabel *m_label;
    QPlainTextEdit *m_reportEdit;
    QCheckBox *m_configurationCheck;
    QCheckBox *m_logCheck;
    QDialogButtonBox *m_buttonBox;
    QString m_runtimeInformation;
    Email m_email;

    // The last description typed in any report dialog of this run.
    static QString m_previousReport;
};
