/*
 * Shows the log lines held in memory and keeps following the log while the dialog exists. m_lines
 * holds all lines since the last clear, and the list model holds those that match the filter. New
 * lines go through append into both, while a changed filter rebuilds the model from m_lines. The
 * filter text is read from the configuration at the start and written back whenever it is applied.
 */
#include "logdialog.h"

#include <configuration.h>
#include <log.h>
#include <services.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QListView>
#include <QStringListModel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// A clicked link neither replaces the shown text nor starts an external program.
QTextBrowser *browser(const QString &name, QWidget *parent)
{
    auto *text = new QTextBrowser(parent);
    text->setObjectName(name);
    text->setOpenLinks(false);
    text->setOpenExternalLinks(false);
    return text;
}

} // namespace

LogDialog::LogDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("LogDialog"));
    resize(861, 529);
    setWindowTitle(tr("Log"));
    auto *layout = new QVBoxLayout(this);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);

    m_logTab = new QWidget(m_tabWidget);
    m_logTab->setObjectName(QStringLiteral("logTab"));
    auto *logLayout = new QVBoxLayout(m_logTab);
    // One row per line, laid out only as it is scrolled into view: a filter over a long log
    // redraws at once, and no logged line is ever read as markup.
    m_shown = new QStringListModel(this);
    m_logText = new QListView(m_logTab);
    m_logText->setObjectName(QStringLiteral("logText"));
    m_logText->setModel(m_shown);
    // Lets the view measure one row and use that height for all, which keeps a long log quick to
    // lay out.
    m_logText->setUniformItemSizes(true);
    m_logText->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_logText->setSelectionMode(QAbstractItemView::ExtendedSelection);
    logLayout->addWidget(m_logText);
    auto *filterRow = new QHBoxLayout;
    auto *label = new QLabel(tr("Filter:"), m_logTab);
    label->setObjectName(QStringLiteral("label"));
    filterRow->addWidget(label);
    m_filterEdit = new QLineEdit(m_logTab);
    m_filterEdit->setObjectName(QStringLiteral("filterEdit"));
    label->setBuddy(m_filterEdit);
    filterRow->addWidget(m_filterEdit);
    logLayout->addLayout(filterRow);
    m_tabWidget->addTab(m_logTab, tr("Log messages"));

    m_runtimeTab = new QWidget(m_tabWidget);
    m_runtimeTab->setObjectName(QStringLiteral("runtimeTab"));
    auto *runtimeLayout = new QVBoxLayout(m_runtimeTab);
    m_runtimeText = browser(QStringLiteral("runtimeText"), m_runtimeTab);
    runtimeLayout->addWidget(m_runtimeText);
    m_tabWidget->addTab(m_runtimeTab, tr("Runtime information"));

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Reset, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    // Neither button closes the dialog: the window's close control and Escape do.
    QPushButton *clearButton = m_buttonBox->button(QDialogButtonBox::Reset);
    clearButton->setText(tr("Clear"));
    connect(clearButton, &QPushButton::clicked, this, &LogDialog::clear);
    QPushButton *copyButton = m_buttonBox->button(QDialogButtonBox::Ok);
    copyButton->setText(tr("Copy"));
    connect(copyButton, &QPushButton::clicked, this, &LogDialog::copy);

    // Set before textChanged is connected, so the stored filter does not run filtered while
    // m_lines is still empty. The explicit call below applies it once the messages are there.
    m_filterEdit->setText(Services::configuration()->textValue(Configuration::logFilter));
    AbstractLog *log = Services::log();
    connect(log, &AbstractLog::messageLogged, this, &LogDialog::append);
    m_lines = log->messages();
    connect(m_filterEdit, &QLineEdit::textChanged, this, &LogDialog::filtered);
    filtered(m_filterEdit->text());

    // One page without a tab bar until runtime information is given.
    m_tabWidget->setTabVisible(m_tabWidget->indexOf(m_runtimeTab), false);
    m_tabWidget->tabBar()->hide();
}

// Can be called again to replace the text. It is set as plain text, so characters such as < are
// shown as they are, and the tab bar appears now that there are two pages to choose from.
void LogDialog::setRuntimeInformation(const QString &text)
{
    m_runtimeText->setPlainText(text);
    m_tabWidget->setTabVisible(m_tabWidget->indexOf(m_runtimeTab), true);
    m_tabWidget->tabBar()->show();
}

bool LogDialog::passes(const QString &line) const
{
    // An empty filter lets each line through, because every string contains the empty one. This
    // agrees with the shortcut in filtered.
    return line.contains(m_filterEdit->text(), Qt::CaseInsensitive);
}

// A line the filter rejects is still kept in m_lines, so it turns up when the filter is changed
// later. With the filter "err", the line "Error 5" is shown at once and "Ready" is only stored.
void LogDialog::append(const QString &line)
{
    m_lines.append(line);
    if (!passes(line))
        return;
    // Adding a single row leaves the selection and the scroll position alone, whereas a new string
    // list would reset the model.
    const int row = m_shown->rowCount();
    m_shown->insertRows(row, 1);
    m_shown->setData(m_shown->index(row), line);
}

// Rebuilds the model from all stored lines, so widening the filter brings back lines that were
// hidden before.
void LogDialog::filtered(const QString &filter)
{
    QStringList shown;
    if (filter.isEmpty())
        shown = m_lines;
    else {
        for (const QString &line : std::as_const(m_lines)) {
            if (line.contains(filter, Qt::CaseInsensitive))
                shown.append(line);
        }
    }
    m_shown->setStringList(shown);
    Services::configuration()->setValue(Configuration::logFilter, filter);
}

QString LogDialog::shownText() const
{
    return m_shown->stringList().join(QLatin1Char('\n'));
}

// Empties the log itself as well as both copies held here, including the lines the filter was
// hiding. The filter text stays.
void LogDialog::clear()
{
    Services::log()->clear();
    m_lines.clear();
    m_shown->setStringList({});
}

void LogDialog::copy()
{
    // Takes all rows that pass the filter, whatever is selected in the list.
    QGuiApplication::clipboard()->setText(shownText());
}
