#include "gameviewexplorer.h"

#include <zereztab.h>

#include <formatnotation.h>
#include <game.h>
#include <titlebar.h>

#include <QScrollBar>
#include <QTextBrowser>

GameViewExplorer::GameViewExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose | PlaceFirst)
    , m_browser(new QTextBrowser(this))
    , m_format(new FormatNotation(this))
{
    titleBar()->setWindowTitle(tr("Notation"));
    m_browser->setOpenLinks(false);
    m_browser->setMinimumHeight(80);
    setWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.scheme() == QLatin1String("tag"))
            emit showTag(url.path());
        else
            emit clicked(url);
    });
}

void GameViewExplorer::updateGame()
{
    Game shown = tab()->game();
    if (m_hideNext && !shown.atLineEnd())
        shown.truncate();
    m_html = m_format->saveGame(shown);
    showHtml();
}

void GameViewExplorer::updateHeader()
{
    updateGame();
}

void GameViewExplorer::updateMove()
{
    // The current move is marked by its anchor; hidden next moves need the text again.
    if (m_hideNext)
        updateGame();
    const QString anchor = QStringLiteral("%1").arg(tab()->game().current());
    m_browser->scrollToAnchor(anchor);
}

void GameViewExplorer::hideNextMoves(bool hide)
{
    m_hideNext = hide;
    updateGame();
}

void GameViewExplorer::showHtml()
{
    const int scroll = m_browser->verticalScrollBar()->value();
    m_browser->setHtml(m_html);
    m_browser->verticalScrollBar()->setValue(scroll);
}
