// The application log kept in memory, filtered by a typed text and followed while the dialog
// is open, with the runtime information on a second page.
#pragma once

#include "dialog.h"

#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class QTabWidget;
class QTextBrowser;

class LogDialog : public Dialog
{
    Q_OBJECT

public:
    explicit LogDialog(QWidget *parent = nullptr);

    void setRuntimeInformation(const QString &text);
    // The lines shown under the current filter, as Copy takes them.
    QString shownText() const;

public slots:
    void append(const QString &line);
    void filtered(const QString &filter);
    void clear();
    void copy();

private:
    bool passes(const QString &line) const;

    QTabWidget *m_tabWidget;
    QWidget *m_logTab;
    QWidget *m_runtimeTab;
    QListView *m_logText;
    QStringListModel *m_shown;
    QLineEdit *m_filterEdit;
    QTextBrowser *m_runtimeText;
    QDialogButtonBox *m_buttonBox;
    QStringList m_lines;
};
