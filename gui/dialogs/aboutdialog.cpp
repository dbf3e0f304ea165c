/*
 * Builds a two-tab window in its constructor: the first tab shows an icon beside the program
 * details, the second a list of credited software. Both texts are rich text assembled as strings
 * by description() and otherSoftware(), and they are set once, so the window shows the state at
 * the moment it was created. The labels do not follow links themselves; each click is routed to
 * openLink(), which chooses between a built-in box and the web page helper.
 */
#include "aboutdialog.h"

#include "webpage.h"

#include <onlineserver.h>
#include <tabwidget.h>
#include <version.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Put in front of the text of both labels, since each label parses its own rich text document and
// shares no style with the other.
const char linkStyle[] = "<style>a {text-decoration: none}li {margin-bottom: 0.25em}</style>";

// Makes a wrapping rich text label whose text can be selected and whose links work by mouse and
// keyboard. The caller has to connect linkActivated, or clicks on links do nothing.
QLabel *textLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // QLabel emits linkActivated only while it does not open links itself, and openLink() depends
    // on that signal. The "aboutqt" link is no real address, so the desktop could not open it.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

QWidget *page(const QString &name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    resize(585, 388);
    setWindowTitle(tr("About TORVEX Quillon Pro"));
    auto *layout = new QVBoxLayout(this);
    m_tabWidget = new TabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);

    QWidget *aboutTab = page(QStringLiteral("aboutTab"), m_tabWidget);
    auto *aboutLayout = new QHBoxLayout(aboutTab);
    aboutLayout->setContentsMargins(12, 0, 12, 12);
    auto *iconColumn = new QVBoxLayout;
    m_iconLabel = new QLabel(aboutTab);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setMaximumSize(64, 64);
    m_iconLabel->setScaledContents(true);
    m_iconLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    iconColumn->addWidget(m_iconLabel);
    // The stretch takes the spare height below the icon and so keeps it at the top of the column.
    iconColumn->addStretch();
    aboutLayout->addLayout(iconColumn);
    m_descriptionLabel = textLabel(QStringLiteral("descriptionLabel"), aboutTab);
    aboutLayout->addWidget(m_descriptionLabel, 1);
    m_tabWidget->addTab(aboutTab, tr("About TQP"));

    QWidget *otherTab = page(QStringLiteral("otherTab"), m_tabWidget);
    auto *otherLayout = new QVBoxLayout(otherTab);
    otherLayout->setContentsMargins(12, 0, 12, 12);
    m_otherLabel = textLabel(QStringLiteral("otherLabel"), otherTab);
    otherLayout->addWidget(m_otherLabel);
    m_tabWidget->addTab(otherTab, tr("Other resources"));
    m_tabWidget->setCurrentIndex(0);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &AboutDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &AboutDialog::reject);
    connect(m_descriptionLabel, &QLabel::linkActivated, this, &AboutDialog::openLink);
    connect(m_otherLabel, &QLabel::linkActivated, this, &AboutDialog::openLink);

    // A missing or unreadable resource gives a null pixmap rather than an error; the window's own
    // icon then takes its place.
    QPixmap icon(QStringLiteral(":images/icon.png"));
    if (icon.isNull())
        icon = windowIcon().pixmap(64, 64);
    m_iconLabel->setPixmap(icon);
    // Gives the initial focus to the button, not to the tabs or the link labels, so that the
    // keyboard can close the window at once.
    m_buttonBox->button(QDialogButtonBox::Ok)->setFocus();

    m_descriptionLabel->setText(QLatin1String(linkStyle) + description());
    m_otherLabel->setText(QLatin1String(linkStyle) + otherSoftware());
}

QString AboutDialog::description() const
{
    QString text = QStringLiteral("<h3>TORVEX Quillon Pro</h3>") + tr("Version: %1").arg(Version().text())
        + QStringLiteral("<br>") + tr("Copyright © 2026 The Quillon Pro developers. All rights reserved.")
        + QStringLiteral("<br><br>");
    //: Translator, please enter your name here.
    QString credit = tr("Translated by YOUR_NAME_HERE") + QStringLiteral("<br>");
    // Without a translation tr() returns its source text, so the credit is still the placeholder
    // plus the line break and is dropped. The literal here must stay equal to the source string
    // above with "<br>" appended; if only one of them is changed, the placeholder shows up in the
    // window.
    if (credit == QLatin1String("Translated by YOUR_NAME_HERE<br>"))
        credit.clear();
    const bool connected = OnlineServer::service()->isConnected();
    return text + credit + QStringLiteral("<br>")
        + tr("TORVEX server status: %1").arg(connected ? tr("connected") : tr("not connected"));
}

QString AboutDialog::otherSoftware()
{
    const QStringList entries = {
        QStringLiteral("<a href=\"aboutqt\">Qt %1</a> - %2")
            .arg(qtVersion(), tr("open-source crossplatform applications framework")),
        QStringLiteral("ostrel - %1").arg(tr("CBV archive extractor")),
        QStringLiteral("<a href=\"https://fontawesome.com/v4/\">Font Awesome 4.7</a> - %1 (%2)")
            .arg(tr("free web icon set"), tr("Dave Gandy, SIL Open Font Licence 1.1")),
        tr("Figurine notation and the Alpha piece set drawn from %1 (%2)")
            .arg(QStringLiteral("<a href=\"https://dejavu-fonts.github.io/\">DejaVu Sans</a>"),
                tr("the DejaVu fonts team, Bitstream Vera licence")),
        tr("The Free Serif piece set drawn from the chess figures of %1 (%2)")
            .arg(QStringLiteral("<a href=\"https://www.gnu.org/software/freefont/\">GNU FreeFont</a>"),
                tr("the GNU FreeFont contributors, GPL 3 or later with the font exception")),
        tr("The Merida and Leipzig piece sets from the piece images of %1 (%2), after the chess fonts "
           "of Armando H. Marroquin")
            .arg(QStringLiteral("<a href=\"https://scid.sourceforge.net/\">Scid</a>"),
                tr("Shane Hudson, GPL 2")),
        tr("Board textures Marble, Green marble, Maple walnut and Dark wood based on %1 (%2); Light wood "
           "drawn "
           "by TQP itself")
            .arg(QStringLiteral("<a href=\"https://scid.sourceforge.net/\">Scid</a>"),
                tr("Shane Hudson, Pascal Georges, Fulvio Benini, GPL 2")),
        QStringLiteral("<a href=\"https://www.sqlite.org/\">SQLite</a> - %1")
            .arg(tr("the database engine of TQP's own databases, in the public domain")),
    };
    // The two-argument arg() fills both places in one pass, so a percent sign followed by a digit
    // inside an entry is left alone. The separator closes one item and opens the next: entries a
    // and b become "<li>a</li><li>b</li>", with the outermost tags coming from the pattern.
    return QStringLiteral("%1<ul><li>%2</li></ul>")
        .arg(tr("Other software and resources used by TQP"), entries.join(QStringLiteral("</li><li>")));
}

QString AboutDialog::qtVersion()
{
    // qVersion() reports the Qt library loaded at run time, which can be newer than the one the
    // program was compiled against.
    return QString::fromLatin1(qVersion());
}

// The compared word must match the href of the Qt entry in otherSoftware(). Tolerant parsing lets
// QUrl repair small mistakes in an address, such as a stray space.
void AboutDialog::openLink(const QString &link)
{
    if (link == QLatin1String("aboutqt"))
        QMessageBox::aboutQt(this);
    else
        WebPage::open(QUrl(link, QUrl::TolerantMode));
}
