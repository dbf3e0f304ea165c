/*
 * Keeps a pair of games, the one current in the tab and its counterpart, and displays the
 * counterpart. setCurrentGame() looks the pair up and fills m_pair, m_shown and m_game; the two
 * buttons then act on m_pair through the duplicate list and report the change by signal. An
 * invalid m_pair means there is nothing to act on, and 0 stands for no game.
 */
#include "duplicateexplorer.h"

#include "gameheader.h"
#include "zerezbrowser.h"

#include <database.h>
#include <titlebar.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr FontAwesomeIcon IconFilter = FontAwesomeIcon(0xF0B0);

} // namespace

DuplicateExplorer::DuplicateExplorer(ZerezTab *tab, const DuplicateList &duplicates)
    : AbstractExplorer(tab)
    , m_duplicates(duplicates)
    , m_content(new QWidget)
    , m_header(new GameHeader)
    , m_browser(new ZerezBrowser)
{
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *buttons = new QDialogButtonBox;
    m_swapButton = buttons->addButton(QString(), QDialogButtonBox::ResetRole);
    m_keepButton = buttons->addButton(tr("Keep both games"), QDialogButtonBox::ActionRole);
    connect(m_swapButton, &QPushButton::clicked, this, &DuplicateExplorer::swap);
    connect(m_keepButton, &QPushButton::clicked, this, &DuplicateExplorer::rejectDuplicate);
    layout->addWidget(buttons);
    layout->addWidget(m_header);
    layout->addWidget(m_browser);
    setWidget(m_content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    titleBar()->addButton(IconFilter, tr("Set filter to duplicate games", "Put all duplicates in game list"), 1000);
    setFocusProxy(m_browser);
    // Both views are given the address of m_game, so later games are assigned into this member and
    // the views are told to update.
    m_header->setGame(&m_game);
    m_browser->setGame(&m_game);
    if (Database *database = m_duplicates.database())
        connect(database, &Database::sizeChanged, this, &DuplicateExplorer::clear);
}

// Either member finds the pair: if 9 is the duplicate of 5, findGame(9) and findGame(5) both
// return original 5 and duplicate 9. A game listed in both roles is taken as the duplicate.
DuplicateGame DuplicateExplorer::findGame(int game) const
{
    if (const int original = m_duplicates.original(game))
        return {original, game};
    if (const int duplicate = m_duplicates.duplicate(game))
        return {game, duplicate};
    return {};
}

void DuplicateExplorer::setCurrentGame(int game)
{
    m_pair = game == 0 ? DuplicateGame() : findGame(game);
    Database *database = m_duplicates.database();
    if (m_pair.isValid() && database) {
        // The other game of the pair is the one shown.
        const bool isDuplicate = m_pair.duplicate == game;
        m_shown = isDuplicate ? m_pair.original : m_pair.duplicate;
        m_game = database->game(m_shown);
        if (isDuplicate) {
            titleBar()->setWindowTitle(
                tr("Duplicates: game %1 is the original of game %2").arg(m_pair.original).arg(m_pair.duplicate));
            m_swapButton->setText(tr("Mark this game as duplicate"));
        } else {
            titleBar()->setWindowTitle(
                tr("Duplicates: game %1 is a duplicate of %2").arg(m_pair.duplicate).arg(m_pair.original));
            m_swapButton->setText(tr("Mark this game as original"));
        }
    } else {
        // Also reached with a valid pair but no database, so the pair is reset as well.
        m_pair = {};
        m_shown = 0;
        m_game = Game();
        titleBar()->setWindowTitle(tr("Duplicates: no similar game"));
    }
    m_content->setVisible(m_pair.isValid());
    // Without a pair the panel shrinks to its title.
    setMaximumHeight(m_pair.isValid() ? QWIDGETSIZE_MAX : titleBar()->height());
    updateGeometry();
    titleBar()->update();
    m_browser->updateGame();
    m_header->setGame(&m_game);
}

void DuplicateExplorer::swap()
{
    if (!m_pair.isValid() || !m_duplicates.swap(m_pair.duplicate))
        return;
    // The local pair follows once the list has accepted the exchange; original 5 and duplicate 9
    // are then reported as original 9 and duplicate 5.
    m_pair.swap();
    emit swapped(m_pair.original, m_pair.duplicate);
}

void DuplicateExplorer::rejectDuplicate()
{
    if (!m_pair.isValid())
        return;
    // Both numbers are saved first because setCurrentGame() overwrites m_pair and m_shown. The
    // game opposite the shown one is the tab's current game, which is looked up again after the
    // pair has been rejected.
    const int kept = m_pair.duplicate;
    const int current = m_pair.opposite(m_shown);
    if (!m_duplicates.rejectDuplicate(kept))
        return;
    setCurrentGame(current);
    emit rejected(kept);
}

void DuplicateExplorer::clear()
{
    // Game numbers may have changed: no pair can be trusted any more.
    m_duplicates.clear();
    // The invalid pair makes swap() and rejectDuplicate() return at once until setCurrentGame()
    // finds a new one.
    m_pair = {};
    m_shown = 0;
}

void DuplicateExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    if (icon == IconFilter)
        emit filterSelected(m_duplicates.duplicates());
    else
        AbstractExplorer::titlebarButtonClicked(icon);
}
