// The database tab's searches and the dialogs around its players and events: "Find header",
// quick searches handed over by dialogs, the Player Explorer and the tournament crosstable.
#include "databasezereztab.h"

#include <positionsearchdialog.h>
#include <gamelistexplorer.h>
#include <gameviewexplorer.h>
#include <headersearchdialog.h>
#include <playerdialog.h>
#include <tournamentdialog.h>

#include <database.h>
#include <quicksearch.h>

#include <QPointer>

void DatabaseZerezTab::searchGames(const QString &text, int mode)
{
    QString query = text;
    // Each # stands for the shown position and becomes its quoted FEN, so the text must be
    // expanded before it is parsed.
    query.replace(QLatin1Char('#'), QLatin1Char('"') + position().toFen() + QLatin1Char('"'));
    QuickSearch search;
    search.setQuery(query);
    // WholeDatabase serves as "no mode chosen": the mode parsed from the query then decides. Other
    // values, such as the 0 from findPosition(), are passed on as they are.
    const GameSet found = search.execute(m_gameList->filter(), mode == WholeDatabase ? search.mode() : mode);
    // A search that cannot run says why in an error box and leaves the list as it was.
    if (!search.error().isEmpty()) {
        showError(search.error());
        return;
    }
    m_gameList->setFilter(found);
    // An empty result has still become the filter by now, so the list shows no games.
    notify(found.isEmpty() ? tr("No games found") : tr("%Ln games found", nullptr, int(found.size())));
}

void DatabaseZerezTab::quickSearch(const QString &text)
{
    searchGames(text, WholeDatabase);
}

void DatabaseZerezTab::findHeader()
{
    HeaderSearchDialog *dialog = HeaderSearchDialog::instance();
    // The dialog comes from instance() and is not built for this tab, so the database is set on
    // each call. The search is stored only after acceptance; cancelling keeps the earlier one.
    dialog->setDatabase(m_database);
    dialog->restoreSearch();
    if (dialog->exec() != QDialog::Accepted)
        return;
    dialog->storeSearch();
    searchGames(dialog->query(), dialog->mode());
}

void DatabaseZerezTab::findPosition()
{
    PositionSearchDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PositionSearchDialog"));
    dialog.setFlipped(isFlipped());
    dialog.setCopyPosition(position());
    dialog.setGameCount(int(m_database->size()));
    if (dialog.exec() == QDialog::Accepted)
        searchGames(dialog.search(), 0);
}

void DatabaseZerezTab::showPlayer(const QString &name)
{
    if (m_database->isEmpty()) {
        notify(tr("This database has no games"));
        return;
    }
    PlayerDialog dialog(m_database, this);
    // Connected before the dialog is shown, so that a search or a rename made in it reaches this
    // tab.
    connect(&dialog, &PlayerDialog::gamesSelected, this, &DatabaseZerezTab::quickSearch);
    connect(&dialog, &PlayerDialog::renamed, this, &DatabaseZerezTab::onPlayerRenamed);
    dialog.showPlayer(name);
}

void DatabaseZerezTab::showPlayerOfGame()
{
    const QString black = m_game.tag(QStringLiteral("Black"));
    // Black is chosen only if he was the last player looked at. After viewing A, a game B - A
    // opens A again, and a game B - C opens B.
    showPlayer(PlayerDialog::lastPlayer(m_database) == black ? black : m_game.tag(QStringLiteral("White")));
}

void DatabaseZerezTab::showCrossTable()
{
    // One crosstable per tab is kept as a direct child and reused. Its signals are connected only
    // on creation, since connecting again would run each handler twice.
    auto *dialog = findChild<TournamentDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new TournamentDialog(this);
        connect(dialog, &TournamentDialog::filterSet, m_gameList, &GameListExplorer::setFilter);
        connect(dialog, &TournamentDialog::gameSelected, this, [this](int game) { setCurrentGame(game, Record); });
        connect(dialog, &TournamentDialog::playerSelected, this, &DatabaseZerezTab::showPlayer);
    }
    dialog->show();
    dialog->raise();
    dialog->showTournament(m_database, m_gameId);
}

void DatabaseZerezTab::showTag(const QString &tag)
{
    // Any tag other than Event is taken to hold a player's name.
    if (tag == QLatin1String("Event"))
        showCrossTable();
    else
        showPlayer(m_game.tag(tag));
}

void DatabaseZerezTab::onPlayerRenamed(const QString &oldName, const QString &newName)
{
    // Updating the names must not make an untouched game count as edited, or the user would be
    // asked to save it. The flag is therefore put back as it was.
    const bool modified = m_game.isModified();
    for (const QString &tag : {QStringLiteral("White"), QStringLiteral("Black")})
        if (m_game.tag(tag) == oldName)
            m_game.setTag(tag, newName);
    m_game.setModified(modified);
    gameView()->updateGame();
}
