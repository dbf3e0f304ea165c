// Chooses the moves of a position an engine may analyse: the helper's moves of the position as
// check boxes in the order of its answer, and a board on which playing a move ticks it (with
// Control: only it; with Shift: clears it). The result is the ticked moves in coordinate
// notation, or an empty text for all moves.
#pragma once

#include "dialog.h"

#include <board.h>

#include <QSet>

class GameBoardView;
class HelperRequest;
class QDialogButtonBox;
class QListWidget;

class SelectMovesDialog : public Dialog
{
    Q_OBJECT

public:
    explicit SelectMovesDialog(QWidget *parent = nullptr);

    // Shows the position, asks the helper for its moves and empties the list; `moves` are the
    // blank-separated moves to tick, none meaning all.
    void setMoves(const Board &board, const QString &moves);
    void setFlipped(bool flipped);
    // The ticked moves in row order joined by blanks; empty when every row is ticked.
    QString moves() const;
    int countChecked() const;

public slots:
    void merits(const QList<QString> &lines);
    void enableAll();
    void disableAll();
    void checkMoves();
    void onMove(Move move, Qt::KeyboardModifiers modifiers);

private:
    void setAllChecked(bool checked);

    GameBoardView *m_boardView;
    QListWidget *m_moveList;
    QDialogButtonBox *m_buttonBox;
    HelperRequest *m_request = nullptr;
    QSet<QString> m_preselected;
};
