// Changes the order of the lines at the branch point of the current variation, by dragging
// rows or with the up and down buttons; every change goes to the game at once.
#pragma once

#include "dialog.h"

class Game;
class QDialogButtonBox;
class VariationListWidget;

class ReorderDialog : public Dialog
{
    Q_OBJECT

public:
    ReorderDialog(Game *game, QWidget *parent = nullptr);

    // The node of a row's first move.
    unsigned short moveAt(int row) const;

public slots:
    void moveUp();
    void moveDown();
    // Brings the game's order in line with the list after a row moved from one row to
    // before another (the destination counted before the move).
    void reordered(int from, int to);

signals:
    void updated();

private:
    void moveRow(int from, int to);

    VariationListWidget *m_list;
    QDialogButtonBox *m_buttonBox;
    Game *m_game;
};
