/*
 * Shows an editable list of earlier addresses and lets the user accept one that looks like a web
 * address of a game file. Text changes run checkUrl, which passes the text through url for
 * completion and isValid for judgement, and OK follows the answer. The history lives in the
 * configuration: restoreSettings loads it into the combo box and accept writes it back, newest
 * first.
 */
#include "urldialog.h"

#include <configuration.h>
#include <services.h>

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Entries kept from the list before the chosen address is put in front.
constexpr int historyLength = 20;

} // namespace

UrlDialog::UrlDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("UrlDialog"));
    resize(502, 119);
    setWindowTitle(tr("Open URL"));
    auto *layout = new QVBoxLayout(this);
    m_urlLabel = new QLabel(tr("Enter address of PGN file to download:"), this);
    m_urlLabel->setObjectName(QStringLiteral("urlLabel"));
    layout->addWidget(m_urlLabel);
    m_urlCombo = new QComboBox(this);
    m_urlCombo->setObjectName(QStringLiteral("urlCombo"));
    m_urlCombo->setEditable(true);
    // The history is written by `accept`; the combo box must not add entries itself.
    m_urlCombo->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(m_urlCombo);
    layout->addStretch();
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    setTabOrder(m_urlCombo, m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &UrlDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &UrlDialog::reject);
    connect(m_urlCombo, &QComboBox::currentTextChanged, this, &UrlDialog::checkUrl);

    // Filling the empty combo box selects its first entry, so the latest address shows unless the
    // clipboard replaces it below. A clipboard text without a scheme parses with no host and is
    // not proposed.
    restoreSettings();
    const QUrl proposed = clipboardUrl();
    if (isValid(proposed))
        m_urlCombo->setEditText(proposed.toString());
    // OK starts disabled unless the history or the clipboard gave a valid address.
    checkUrl();
}

QString UrlDialog::getUrl(QWidget *parent)
{
    UrlDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.url().toString();
}

void UrlDialog::restoreSettings()
{
    m_urlCombo->clear();
    m_urlCombo->addItems(Services::configuration()->list(Configuration::liveHistory));
}

QUrl UrlDialog::clipboardUrl()
{
    // The ending "tfd.htm" is 7 characters long, so "/live/tfd.htm" becomes "/live/games.pgn". The
    // path is read and set in decoded form, so a percent sign in it is not decoded twice.
    QUrl url(QGuiApplication::clipboard()->text().trimmed(), QUrl::TolerantMode);
    const QString path = url.path(QUrl::FullyDecoded);
    // A relay's viewer page stands beside its game file.
    if (path.endsWith(QLatin1String("tfd.htm")))
        url.setPath(path.left(path.size() - 7) + QStringLiteral("games.pgn"), QUrl::DecodedMode);
    return url;
}

bool UrlDialog::isValid(const QUrl &url)
{
    if (!url.isValid() || url.host(QUrl::FullyDecoded).isEmpty())
        return false;
    // The file name excludes the query, so "list.php?id=5" passes as php, and "GAMES.PGN" passes
    // through the lower-casing.
    const QString suffix = QFileInfo(url.fileName()).suffix().toLower();
    return suffix == QLatin1String("pgn") || suffix == QLatin1String("php");
}

QUrl UrlDialog::url() const
{
    const QString text = m_urlCombo->currentText();
    QUrl url(text, QUrl::TolerantMode);
    if (url.toString().count(QLatin1Char('.')) <= 1)
        return QUrl();
    if (url.scheme().isEmpty())
        url = QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    // Qt 6 downloads over HTTP and HTTPS only.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url;
    return QUrl();
}

void UrlDialog::checkUrl()
{
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(isValid(url()));
}

void UrlDialog::accept()
{
    const QString current = m_urlCombo->currentText();
    QStringList history;
    // Looks at the first 20 entries and skips the chosen text, which moves to the front instead of
    // appearing twice. With 21 entries and a new address, the last is dropped and 21 are saved.
    // The text is stored as typed, without the scheme that url adds.
    for (int i = 0; i < std::min(m_urlCombo->count(), historyLength); ++i) {
        if (m_urlCombo->itemText(i) != current)
            history.append(m_urlCombo->itemText(i));
    }
    history.prepend(current);
    Services::configuration()->setValue(Configuration::liveHistory, history);
    Dialog::accept();
}
