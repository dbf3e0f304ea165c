/*
 * Shows a modal box with a masked field for one archive and hands back the text typed. The static
 * ask() builds the box, runs it and reads the field before clearing it, all inside one lambda that
 * runs on the GUI thread whichever thread called.
 */
#include "passworddialog.h"

#include <messagedialog.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(const QString &archive, QWidget *parent)
    : Dialog(parent)
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(tr("Password"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("The database %1 is protected by a password.\nPassword:")
                                     .arg(QFileInfo(archive).fileName()),
        this));
    m_edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString PasswordDialog::password() const
{
    return m_edit->text();
}

QString PasswordDialog::ask(const QString &archive)
{
    QString password;
    const auto run = [&] {
        PasswordDialog dialog(archive, MessageDialog::activeWindow());
        if (dialog.exec() == QDialog::Accepted)
            password = dialog.password();
        // The field's own copy goes with the dialog; ours is wiped by the caller.
        dialog.edit()->clear();
    };
    // A blocking queued call to the caller's own thread would deadlock, so the GUI thread runs the
    // lambda directly. Another thread sleeps until it has run, which keeps the captured reference
    // valid.
    if (QThread::currentThread() == qApp->thread())
        run();
    else
        QMetaObject::invokeMethod(qApp, run, Qt::BlockingQueuedConnection);
    return password;
}
