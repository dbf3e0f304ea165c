// The menu of "Recent games": up to 15 games the current tab has shown.
#pragma once

#include <QMenu>

class GameHistory;

class GameHistoryMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr int maxItems = 15;

    explicit GameHistoryMenu(QWidget *parent = nullptr);

    void updateMenu(const GameHistory *history);
};
