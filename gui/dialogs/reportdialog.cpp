/*
 * Collects a problem description and composes it with optional configuration and log sections into
 * one plain text. Each edit runs checkCompleteness, which keeps the description in a static member
 * and enables the two action buttons only when there is text. Both send and copy obtain the report
 * from text() and close the dialog, except that a failed send leaves it open. The runtime
 * information has to be set from outside before either of them runs.
 */
#include "reportdialog.h"

#include "messagedialog.h"

#include <configuration.h>
#include <log.h>
#include <services.h>
#include <version.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef TQP_SUPPORT_RECIPIENT
// Used only when the build has not defined a recipient of its own.
#define TQP_SUPPORT_RECIPIENT "Quillon Pro Support <support@quillonpro.example>"
#endif

// Static, so a new dialog starts with the description left by the one before it, even if that was
// closed without sending.
QString ReportDialog::m_previousReport;

ReportDialog::ReportDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("ReportDialog"));
    resize(544, 365);
    setWindowTitle(tr("Report the problem"));
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(tr("The problem:"), this);
    m_label->setObjectName(QStringLiteral("label"));
    layout->addWidget(m_label);
    m_reportEdit = new QPlainTextEdit(this);
    m_reportEdit->setObjectName(QStringLiteral("reportEdit"));
    m_reportEdit->setPlaceholderText(tr("Please describe the problem in English."));
    layout->addWidget(m_reportEdit);
    auto *checks = new QHBoxLayout;
    m_configurationCheck = new QCheckBox(tr("Include configuration"), this);
    m_configurationCheck->setObjectName(QStringLiteral("configurationCheck"));
    m_configurationCheck->setChecked(true);
    checks->addWidget(m_configurationCheck);
    m_logCheck = new QCheckBox(tr("Include log"), this);
    m_logCheck->setObjectName(QStringLiteral("logCheck"));
    m_logCheck->setChecked(true);
    checks->addWidget(m_logCheck);
    checks->addStretch();
    layout->addLayout(checks);
    // The standard buttons serve as handles for two actions with texts of their own. Both have the
    // Yes role, so a click on either also makes the box emit accepted. That signal is left
    // unconnected because send and copy decide themselves when to close.
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::YesToAll | QDialogButtonBox::Close,
                                       Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);

    QPushButton *sendButton = m_buttonBox->button(QDialogButtonBox::Yes);
    sendButton->setText(tr("Create e-mail"));
    sendButton->setEnabled(false);
    QPushButton *copyButton = m_buttonBox->button(QDialogButtonBox::YesToAll);
    copyButton->setText(tr("Copy to clipboard"));
    copyButton->setEnabled(false);
    connect(sendButton, &QPushButton::clicked, this, &ReportDialog::send);
    connect(copyButton, &QPushButton::clicked, this, &ReportDialog::copy);
    connect(m_reportEdit, &QPlainTextEdit::textChanged, this, &ReportDialog::checkCompleteness);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &ReportDialog::reject);
    m_reportEdit->setPlainText(m_previousReport);
    // Sets the buttons for the restored text without relying on setPlainText to emit textChanged.
    checkCompleteness();
}

QString ReportDialog::recipient()
{
    return QStringLiteral(TQP_SUPPORT_RECIPIENT);
}

void ReportDialog::checkCompleteness()
{
    m_previousReport = m_reportEdit->toPlainText();
    // Only an empty text counts as incomplete; a single space is enough to enable the buttons.
    const bool complete = !m_previousReport.isEmpty();
    m_buttonBox->button(QDialogButtonBox::Yes)->setEnabled(complete);
    m_buttonBox->button(QDialogButtonBox::YesToAll)->setEnabled(complete);
}

QString ReportDialog::configurationLines()
{
    // Secrets never leave the store, as in an export of the settings.
    QString lines;
    for (const QString &line : Services::configuration()->modified()) {
        // Takes what stands before the first " = ", so "a = b = c" gives the name "a". A line
        // without the separator is tested whole.
        const QString name = line.section(QStringLiteral(" = "), 0, 0);
        if (!Configuration::isSecretKey(name))
            lines += line;
    }
    return lines;
}

// The runtime information shares the configuration check box: clearing it leaves out both
// sections. The description comes first in either case.
QString ReportDialog::text() const
{
    QString report = m_reportEdit->toPlainText() + QStringLiteral("\n\n\n");
    if (m_configurationCheck->isChecked()) {
        report += QStringLiteral("\n[Runtime information]\n") + m_runtimeInformation
            + QStringLiteral("\n[Configuraton]\n") + configurationLines();
    }
    if (m_logCheck->isChecked())
        report += QStringLiteral("\n[Log]\n") + Services::log()->messages().join(QLatin1Char('\n'));
    return report + QLatin1Char('\n');
}

void ReportDialog::send()
{
    // The same mail object serves a second attempt after a failed one, so it is emptied before
    // being filled again.
    m_email.clear();
    m_email.setRecipient(recipient());
    m_email.setSubject(tr("Problem in TORVEX Quillon Pro %1").arg(Version().text()));
    m_email.setBody(text());
    if (!m_email.send()) {
        // Nothing was handed over: the report stays for another try or a copy.
        MessageDialog::error(m_email.errorString(), tr("Report the problem"));
        return;
    }
    accept();
}

void ReportDialog::copy()
{
    // The clipboard receives the same text that the mail body would, with the check boxes applied.
    QGuiApplication::clipboard()->setText(text());
    accept();
}

#undef TQP_SUPPORT_RECIPIENT
