/*
 * Composes one rich-text document from a style, a header and a subtitle, and shows it in a label
 * beside a save button. Each part is stored separately, and every change ends in refresh, which
 * rebuilds the whole text, so one part can change without the others. Clicks on links and on the
 * button leave as the signals headerClicked and save.
 */
#include "gameheader.h"

#include <game.h>
#include <tooltiplabel.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QToolButton>

GameHeader::GameHeader(QWidget *parent)
    : QWidget(parent)
    , m_label(new ToolTipLabel(this))
    , m_saveButton(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setObjectName(QStringLiteral("headerLabel"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_label->setContentsMargins(6, 0, 6, 0);
    m_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setIcon(QIcon(QStringLiteral(":/images/save.png")));
    m_saveButton->setToolTip(tr("Save modified game"));
    m_saveButton->setAutoRaise(true);
    m_saveButton->hide();
    layout->addWidget(m_label);
    layout->addWidget(m_saveButton, 0, Qt::AlignTop);

    // The links name the tag they stand for; the tool tip says what a click opens.
    m_label->addTooltip(QRegularExpression(QStringLiteral("^Event$")), tr("Show tournament table"));
    m_label->addTooltip(QRegularExpression(QStringLiteral("^.*$")), tr("Show player statistics"));
    connect(m_saveButton, &QToolButton::clicked, this, &GameHeader::save);
    connect(m_label, &QLabel::linkActivated, this, &GameHeader::headerClicked);
    configure();
}

void GameHeader::configure()
{
    // Starts the style afresh, since configure runs again whenever the palette or the deletion
    // mark changes.
    m_style = QStringLiteral("a {text-decoration: none} ");
    if (m_deleted)
        m_style += QStringLiteral("* {color: gray} ");
    else
        m_style += QStringLiteral(".event {color: %1} ").arg(palette().color(QPalette::Text).name());
    refresh();
}

void GameHeader::setGame(const Game *game)
{
    // Without a game the previous header stays on show.
    if (!game)
        return;
    // The flag of setSaveEnabled is read only here, so a change of it shows at the next setGame.
    m_saveButton->setVisible(m_saveEnabled && game->isModified());
    m_header = game->tags().htmlHeader();
    const QString opening = game->openingName();
    if (!opening.isEmpty())
        m_header += QStringLiteral("<br>") + opening.toHtmlEscaped();
    m_header += game->tags().extraHtmlHeader();
    // The deletion mark selects the style, so only a change of it needs configure, which refreshes
    // by itself.
    if (game->isDeleted() != m_deleted) {
        m_deleted = game->isDeleted();
        configure();
    } else {
        refresh();
    }
}

void GameHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    refresh();
}

bool GameHeader::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        configure();
    return QWidget::event(event);
}

void GameHeader::refresh()
{
    const QString subtitle = m_subtitle.isEmpty() ? QString() : QStringLiteral("<br>") + m_subtitle;
    // One arg call with three values replaces all markers in a single pass, so a "%1" inside a
    // header is left alone.
    m_label->setText(QStringLiteral("<html><style>%1</style><body>%2%3</body></html>").arg(m_style, m_header, subtitle));
}
