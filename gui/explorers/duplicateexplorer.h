// The duplicate review panel of a database tab: beside the tab's current game it shows the other
// game of that game's duplicate pair, says which one is the original, and lets the user exchange
// the roles or keep both games. The tab changes the deletion marks and the filter.
#pragma once

#include "abstractexplorer.h"

#include <duplicatelist.h>
#include <game.h>

class GameHeader;
class QPushButton;
class ZerezBrowser;

class DuplicateExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    DuplicateExplorer(ZerezTab *tab, const DuplicateList &duplicates);

    DuplicateGame findGame(int game) const;
    DuplicateGame currentPair() const { return m_pair; }
    const Game &shownGame() const { return m_game; }
    const DuplicateList &pairs() const { return m_duplicates; }
    QPushButton *swapButton() const { return m_swapButton; }
    QPushButton *keepButton() const { return m_keepButton; }
    QWidget *content() const { return m_content; }

    void titlebarButtonClicked(FontAwesomeIcon icon) override;

public slots:
    void setCurrentGame(int game);
    void swap();
    void rejectDuplicate();
    void clear();

signals:
    // The duplicate that is kept.
    void rejected(int game);
    void swapped(int original, int duplicate);

private:
    DuplicateList m_duplicates;
    Game m_game;
    int m_shown = 0;
    DuplicateGame m_pair;
    QWidget *m_content;
    GameHeader *m_header;
    ZerezBrowser *m_browser;
    QPushButton *m_swapButton;
    QPushButton *m_keepButton;
};
