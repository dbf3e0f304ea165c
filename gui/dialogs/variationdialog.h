// The pop-up at a branch point of a game: one key (a digit, a letter), the arrow keys,
// Return or a double click picks the line to follow, and the choice goes to the tab as
// "Move forward" or "Enter variation". It closes without a choice on Left or when another
// window becomes active, and deletes itself when closed.
#pragma once

#include "dialog.h"

#include <action.h>

class Game;
class VariationListWidget;

class VariationDialog : public Dialog
{
    Q_OBJECT

public:
    VariationDialog(Game *game, QWidget *parent = nullptr);

    // Chooses a row (0 the main continuation) and closes; no such row does nothing.
    void setCurrent(int row);
    // The node of the current row's first move.
    unsigned short current() const;

signals:
    void actionRequested(const Action &action);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VariationListWidget *m_list;
    Game *m_game;
};
