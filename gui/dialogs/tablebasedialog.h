// What the online tablebase says about an endgame position: every legal move with its outcome
// and distance, marked "!", "?" or "??", the best line when a side wins, and a board on which
// the user plays moves, steps back and forward through the positions visited, and jumps to
// any move of the notation. Every shown position restarts the notation from that position.
//
// Built into the shell library: the notation is the explorers' ZerezBrowser.
#pragma once

#include "dialog.h"

#include <board.h>

#include <QList>

class Game;
class GameBoardView;
class QUrl;
class TablebaseLineQuery;
class TablebaseQuery;
class ZerezBrowser;

class TablebaseDialog : public Dialog
{
    Q_OBJECT

public:
    explicit TablebaseDialog(QWidget *parent = nullptr);
    ~TablebaseDialog() override;

    // Shows the position (a new history entry unless it is the last one) and asks about it.
    void setPosition(const Board &position);
    void setFlipped(bool flipped);

    const Game &game() const { return *m_game; }
    QList<Board> history() const { return m_history; }

public slots:
    void start();
    void back();
    void forward();
    void end();
    void makeMove(Move move);
    void moveClicked(const QUrl &url);
    void tablebaseUpdated();
    void bestLineUpdated();

private:
    void onPositionChanged(const Board &position);
    static bool isSamePosition(const Board &a, const Board &b);

    GameBoardView *m_boardView;
    ZerezBrowser *m_zerezView;
    TablebaseQuery *m_query;
    TablebaseLineQuery *m_lineQuery;
    Game *m_game;
    QList<Board> m_history;
    bool m_showing = false;
};
