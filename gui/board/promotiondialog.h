// Asks which piece a pawn reaching the last rank becomes: four large buttons with the pieces
// of the side to move; one click or one key (Q, R, B, N) chooses, cancelling gives no piece.
#pragma once

#include <dialog.h>
#include <pieces.h>

#include <functional>

class QDialogButtonBox;
class QPushButton;

class PromotionDialog : public Dialog
{
    Q_OBJECT

public:
    using Answer = std::function<PieceType(Color)>;

    explicit PromotionDialog(QWidget *parent = nullptr);

    // Runs the dialog: the chosen piece type, or NoPieceType (0) when cancelled.
    PieceType selectPiece(Color color);
    void showPieces(Color color);

    // For tests: answers every question at once instead of showing the dialog; none shows it.
    static void setAnswer(Answer answer);

public slots:
    void onPieceSelected(int piece);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_buttons[4];
    QDialogButtonBox *m_buttonBox;
    int m_chosen = NoPieceType;
};
