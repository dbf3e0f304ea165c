// Asks for the web address of a PGN file to follow as a live relay, offering the addresses
// used before and one found on the clipboard.
#pragma once

#include "dialog.h"

#include <QUrl>

class QComboBox;
class QDialogButtonBox;
class QLabel;

class UrlDialog : public Dialog
{
    Q_OBJECT

public:
    explicit UrlDialog(QWidget *parent = nullptr);

    // The chosen address, or an empty text when the dialog was cancelled.
    static QString getUrl(QWidget *parent = nullptr);

    QUrl url() const;
    static bool isValid(const QUrl &url);
    static QUrl clipboardUrl();

public slots:
    void checkUrl();
    void accept() override;

private:
    void restoreSettings();

    QLabel *m_urlLabel;
    QComboBox *m_urlCombo;
    QDialogButtonBox *m_buttonBox;
};
