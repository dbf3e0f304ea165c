// The program's identity, version, translator and service-server state, and the credits for
// the software and resources it ships and uses.
#pragma once

#include "dialog.h"

class QDialogButtonBox;
class QLabel;
class TabWidget;

class AboutDialog : public Dialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);

    static QString otherSoftware();
    static QString qtVersion();

public slots:
    // "aboutqt" opens Qt's own about box; anything else goes to the user's browser.
    void openLink(const QString &link);

private:
    QString description() const;

    TabWidget *m_tabWidget;
    QLabel *m_iconLabel;
    QLabel *m_descriptionLabel;
    QLabel *m_otherLabel;
    QDialogButtonBox *m_buttonBox;
};
