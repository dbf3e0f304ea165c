// The review of a duplicate search: one row per pair (original, duplicate); the user may take a
// pair back (the duplicate is kept) or swap which game of a pair is kept. The tab flags and
// loads the games; the panel keeps the list and shows the pair of the tab's game.
#pragma once

#include "abstractexplorer.h"

#include <duplicatelist.h>

class QPushButton;
class QTreeWidget;

class DuplicateExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    DuplicateExplorer(ZerezTab *tab, const DuplicateList &list);

    DuplicateList duplicates() const { return m_list; }
    QTreeWidget *view() const { return m_view; }
    int currentGame() const { return m_current; }

public slots:
    void setCurrentGame(int game);
    // Takes back the pair whose duplicate is shown (or the given duplicate).
    void reject(int duplicate = 0);
    // Swaps the pair that holds the game (or the shown game).
    void swap(int game = 0);

signals:
    void rejected(int duplicate);
    void swapped(int newOriginal, int newDuplicate);

private:
    void fill();
    int rowOf(int game) const;

    DuplicateList m_list;
    QTreeWidget *m_view;
    QPushButton *m_rejectButton;
    QPushButton *m_swapButton;
    int m_current = 0;
};
