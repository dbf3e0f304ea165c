/*
 * Drives the position setup dialog as a user would and checks that its controls, its FEN line and
 * the position it returns agree. Most tests load a FEN with setPosition(), change a piece, box or
 * button, and read the outcome from position() and the child widgets. The fixture gives each of
 * its tests a new dialog, so nothing carries over between them. The size test makes its own dialog
 * instead, because it looks at what remains after the dialog is gone.
 */
#include "setupdialog.h"

#include <setupboardview.h>
#include <setupboardwidget.h>

#include <appenvironment.h>

#include <configuration.h>
#include <services.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// A FEN that cannot be read is reported, but the test goes on with the board as it is: ASSERT
// cannot be used in a function that returns a value.
Board position(const char *fen)
{
    Board board;
    EXPECT_TRUE(board.fromFen(QString::fromLatin1(fen))) << fen;
    return board;
}

// No test opens the dialog, which is why shown() asks isHidden(): isVisible() is false for the
// children of a window that is not open.
class SetupDialogTest : public testing::Test
{
protected:
    // Searches the whole widget tree by object name and type, and gives null if either does not
    // match. findChild is const but returns a modifiable widget, so tests can click what they get
    // from these const methods.
    template<class T>
    T *child(const char *name) const
    {
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }
    QCheckBox *box(const char *name) const { return child<QCheckBox>(name); }
    // Not hidden by the dialog (the Advanced page itself may be out of sight).
    bool shown(QWidget *widget) const { return !widget->isHidden(); }
    QString fenLine() const { return child<QLabel>("fenLabel")->text(); }
    bool okEnabled() const
    {
        return child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled();
    }

    SetupDialog dialog;
};

// The order matches the columns of the shown and checked arrays in the castling test, so the two
// must be changed together.
const char *const Boxes[] = {"wkCastleCheck", "wqCastleCheck", "bkCastleCheck", "bqCastleCheck"};

} // namespace

TEST_F(SetupDialogTest, CastlingBoxesFollowKingsAndRooksOnTheirSquares)
{
    // Whether a box is shown depends on the pieces, whether it is checked on the FEN's rights.
    // With "Kq" the four boxes are shown but only the first and last are checked. In the third
    // case the white king stands on f1, so both white boxes hide despite rooks on a1 and h1, and
    // with no rook on h8 only the last box is left.
    const struct
    {
        const char *fen;
        bool shown[4];
        bool checked[4];
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {true, true, true, true}, {true, true, true, true}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", {true, true, true, true}, {true, false, false, true}},
        {"r3k3/8/8/8/8/8/8/R4K1R w q - 0 1", {false, false, false, true}, {false, false, false, true}},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", {true, false, false, false}, {true, false, false, false}},
    };
    for (const auto &c : cases) {
        dialog.setPosition(position(c.fen));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(shown(box(Boxes[i])), c.shown[i]) << c.fen << " " << Boxes[i];
            EXPECT_EQ(box(Boxes[i])->isChecked(), c.checked[i]) << c.fen << " " << Boxes[i];
        }
        EXPECT_TRUE(shown(child<QGroupBox>("castleGroup"))) << c.fen;
    }
    // Neither side can castle: the whole group hides.
    dialog.setPosition(position("4k3/8/8/8/8/8/8/3K4 w - - 0 1"));
    EXPECT_FALSE(shown(child<QGroupBox>("castleGroup")));
}

TEST_F(SetupDialogTest, ARookBesideTheKingGrantsTheRightAndUncheckingTakesItAway)
{
    dialog.setPosition(position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_FALSE(shown(child<QGroupBox>("castleGroup")));
    // Squares count from a1 = 0 along the ranks, so 7 is h1. Placing the rook there beside a king
    // on e1 must show the box and also check it, without a click.
    dialog.setupBoardWidget()->boardView()->setPieceAt(WhiteRook, 7, NoSquare);
    EXPECT_TRUE(shown(box("wkCastleCheck")));
    EXPECT_TRUE(box("wkCastleCheck")->isChecked());
    EXPECT_TRUE(dialog.position().castling & Board::WhiteKingSide);

    // Unchecking removes the right but not the rook: the FEN keeps "4K2R" and its castling field
    // becomes "-".
    box("wkCastleCheck")->click();
    EXPECT_FALSE(box("wkCastleCheck")->isChecked());
    EXPECT_FALSE(dialog.position().castling & Board::WhiteKingSide);
    EXPECT_EQ(fenLine(), QStringLiteral("FEN: 4k3/8/8/8/8/8/8/4K2R w - - 0 1"));
}

TEST_F(SetupDialogTest, EnPassantChoiceAndTheSideToMove)
{
    // The black pawn on d4 could take the one on e4 in passing, so e3 is offered. The FEN itself
    // names no square, so "-" stays selected.
    dialog.setPosition(position("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1"));
    auto *choice = child<QComboBox>("epCombo");
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("-"));
    EXPECT_EQ(choice->itemText(1), QStringLiteral("e3"));
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_TRUE(shown(choice));
    EXPECT_TRUE(shown(child<QLabel>("epLabel")));

    choice->setCurrentIndex(1);
    // e3 is file 4 on the third rank: 2 * 8 + 4 = 20.
    EXPECT_EQ(dialog.position().epSquare, 20);
    EXPECT_EQ(fenLine(), QStringLiteral("FEN: 4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"));
    EXPECT_EQ(dialog.sideToMoveButton()->text(), QStringLiteral("Black to move"));

    // The side button clears the square and relabels.
    dialog.sideToMoveButton()->click();
    EXPECT_EQ(dialog.position().sideToMove(), White);
    // 0 stands for no square. It is the index of a1, which can never be an en passant square.
    EXPECT_EQ(dialog.position().epSquare, 0);
    EXPECT_EQ(dialog.sideToMoveButton()->text(), QStringLiteral("White to move"));

    // Without a black pawn beside the white one the choice and its label hide.
    dialog.setPosition(position("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(choice->count(), 1);
    EXPECT_FALSE(shown(choice));
    EXPECT_FALSE(shown(child<QLabel>("epLabel")));
}

TEST_F(SetupDialogTest, AnIllegalPositionCannotBeAccepted)
{
    dialog.setPosition(position("8/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(fenLine(), QStringLiteral("Illegal position: No black king"));
    EXPECT_FALSE(okEnabled());
    // Calling accept() directly goes past the disabled OK button, so the dialog itself has to
    // refuse the position.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.setPosition(position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_TRUE(okEnabled());
}

TEST_F(SetupDialogTest, AcceptedPositionCarriesTheMoveBoxAndClocksAreUnrecorded)
{
    dialog.setPosition(position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    // Counted after setPosition(), so only what the clock box does is measured: its change reaches
    // the FEN line but must not add an undo step.
    const int recorded = dialog.setupBoardWidget()->undoCount();
    child<QSpinBox>("halfmoveSpin")->setValue(7);
    EXPECT_EQ(fenLine(), QStringLiteral("FEN: 4k3/8/8/8/8/8/8/4K3 w - - 7 1"));
    EXPECT_EQ(dialog.setupBoardWidget()->undoCount(), recorded);

    child<QSpinBox>("moveSpin")->setValue(23);
    // The position is read after accepting, so both boxes must have arrived in it: move number 23
    // and clock 7.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.position().moveNumber, 23);
    EXPECT_EQ(dialog.position().halfMoveClock, 7);
}

TEST_F(SetupDialogTest, FormAndReadyPositionsButton)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Setup position"));
    EXPECT_EQ(dialog.positionsButton()->text(), QStringLiteral("Select position"));
    EXPECT_NE(dialog.positionsButton()->menu(), nullptr);
    // No position was set here, so a new dialog must start from the standard board.
    EXPECT_EQ(fenLine(), QStringLiteral("FEN: ") + Board::p_standardBoard.toFen());
    EXPECT_GE(child<QLabel>("fenLabel")->minimumWidth(), 400);
}

TEST(SetupDialogSize, RememberedWhenClosed)
{
    {
        // The inner scope destroys the dialog before the setting is read, so the size may be
        // stored on closing or on destruction. reject() shows that it is kept even when the
        // position is not accepted.
        SetupDialog dialog;
        dialog.resize(700, 560);
        dialog.reject();
    }
    EXPECT_EQ(Services::configuration()->localValue(QStringLiteral("Geometry/SetupDialog")).toSize(), QSize(700, 560));
}
