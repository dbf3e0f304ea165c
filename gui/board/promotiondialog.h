// Asks which piece a pawn reaching the last rank becomes: four buttons with the pieces of
// the side to move; cancelling gives no piece.
#pragma once

#include <pieces.h>

#include <QDialog>

#include <functional>

class QToolButton;

class PromotionDialog : public QDialog
{
    Q_OBJECT

public:
    using Answer = std::function<PieceType(Color)>;

    explicit PromotionDialog(QWidget *parent = nullptr);

    // The chosen piece type; NoPieceType when cancelled.
    PieceType selectPiece(Color color);

    // For tests: answers every question at once instead of showing the dialog; none shows it.
    static void setAnswer(Answer answer);

private:
    QToolButton *m_buttons[4];
    PieceType m_chosen = NoPieceType;
};
