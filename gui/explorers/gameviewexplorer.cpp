/*
 * Shows a tab's game as a header above a text browser, both fed by a decorator that stands between
 * them and the game. The decorator hands out the game to display, either the tab's own or a
 * changed copy, so refreshes pass through it before the browser and header read anything. Swapping
 * the decorator is how the following moves get hidden and shown again.
 */
#include "gameviewexplorer.h"

#include "gameheader.h"
#include "guessgamedecorator.h"
#include "zerezbrowser.h"

#include <zereztab.h>

#include <game.h>
#include <gamedecorator.h>
#include <titlebar.h>

#include <QVBoxLayout>

// The tab keeps its notation panel for its whole life: a restored layout that does not name it
// must leave it alone (HideOnClose), and a layout that makes one puts it on top.
GameViewExplorer::GameViewExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose | PlaceFirst)
    , m_header(new GameHeader)
    , m_browser(new ZerezBrowser)
    , m_decorator(new NullGameDecorator(this))
{
    titleBar()->setWindowTitle(tr("Notation"));
    titleBar()->hide();
    // Header and browser were made without a parent; adding them to this layout gives them one.
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_browser);
    setWidget(content);
    setMinimumHeight(100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    setFocusProxy(m_browser);

    connect(m_header, &GameHeader::save, this, [this] { emit actionRequested(Action(ActionKey::SaveGame)); });
    connect(m_header, &GameHeader::headerClicked, this, &GameViewExplorer::showTag);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &GameViewExplorer::clicked);
    connect(m_browser, &ZerezBrowser::actionRequested, this, &AbstractExplorer::actionRequested);

    m_decorator->setGame(&tab->game());
    m_browser->setGame(m_decorator->game());
    updateGame();
}

void GameViewExplorer::updateGame()
{
    // The decorator goes first: a guessing decorator rebuilds its copy here, and the other two
    // read that copy.
    m_decorator->updateGame();
    m_browser->updateGame();
    m_header->setGame(m_decorator->game());
}

void GameViewExplorer::updateHeader()
{
    m_header->setGame(m_decorator->game());
}

void GameViewExplorer::updateMove()
{
    // True means the displayed game itself changed, as when the guessing copy is cut anew, so the
    // text is rebuilt before the current move is marked in it.
    if (m_decorator->updateMove())
        m_browser->updateGame();
    m_browser->showMove(m_decorator->game()->current());
}

void GameViewExplorer::setReadOnly(bool readOnly)
{
    setEditable(!readOnly);
}

void GameViewExplorer::setEditable(bool editable)
{
    m_header->setSaveEnabled(editable);
    m_browser->setContextMenuPolicy(editable ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void GameViewExplorer::setSubtitle(const QString &subtitle)
{
    m_header->setSubtitle(subtitle);
}

void GameViewExplorer::setGameDecorator(AbstractGameDecorator *decorator)
{
    decorator->setParent(this);
    // The game is taken from the old decorator, so this must precede its deletion.
    decorator->setGame(m_decorator->originalGame());
    delete m_decorator;
    m_decorator = decorator;
    m_browser->setGame(m_decorator->game());
    updateGame();
}

void GameViewExplorer::hideNextMoves(bool hidden)
{
    // A repeated call must not rebuild the decorator or touch the editing state.
    if (hidden == m_movesHidden)
        return;
    m_movesHidden = hidden;
    setEditable(!hidden);
    if (hidden)
        setGameDecorator(new GuessGameDecorator);
    else
        setGameDecorator(new NullGameDecorator);
}

void GameViewExplorer::configure()
{
    m_header->configure();
    m_browser->configure();
}

QString GameViewExplorer::html() const
{
    return m_browser->toHtml();
}
