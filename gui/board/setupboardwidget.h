// The position editor: the set-up board beside a column of pieces to drag from, with undo
// and redo of every change, FEN copy and paste, a menu of ready positions, and the reason
// why the position is illegal.
#pragma once

#include <action.h>
#include <board.h>

#include <QKeySequence>
#include <QList>
#include <QWidget>

#include <functional>

class PiecesWidget;
class QPushButton;
class SetupBoardView;

class SetupBoardWidget : public QWidget
{
    Q_OBJECT

public:
    using ShortcutLookup = std::function<QKeySequence(ActionKey)>;

    explicit SetupBoardWidget(QWidget *parent = nullptr);

    // The key sequences of the editors made from now on, from the application's shortcut
    // map; without a lookup the platform's standard keys for copy, paste, undo and redo.
    static void setShortcutLookup(ShortcutLookup lookup);
    static QKeySequence shortcut(ActionKey key);

    Board board() const;
    // A normal change: recorded when it differs from the shown position.
    void setBoard(const Board &board);
    SetupBoardView *boardView() const { return m_boardView; }

    // The position "Current game" returns to.
    void setResetPosition(const Board &board);
    // What is wrong with the shown position; empty when it is legal.
    QString status() const;
    // Gives the button the text "Select position" and the menu of ready positions.
    void configurePasteMenu(QPushButton *button);

    int undoCount() const { return int(m_undo.size()); }

public slots:
    void addUndoStep();
    void copyFen();
    void pasteFen();
    void undo();
    void redo();
    void reset();
    void clear();

private:
    void restore(int index);
    void addShortcut(ActionKey key, void (SetupBoardWidget::*slot)());

    SetupBoardView *m_boardView;
    PiecesWidget *m_piecesWidget;
    Board m_resetPosition;
    QList<Board> m_undo;
    int m_current = 0;
    bool m_restoring = false;
};
