/*
 * Feeds damaged FEN texts and random move texts to the board. Whatever the board accepts must be
 * consistent: a position has to survive being written and read again, and a move has to be legal
 * where it was read. The generators have fixed seeds, so a failing text turns up again on the next
 * run.
 */
#include <QRandomGenerator>

#include <cstring>

#include "boardfixture.h"

using ZerezRobustness = BoardTest;

namespace {

QString randomText(QRandomGenerator &random, const char *alphabet, int maxLength)
{
    // The bound is exclusive, so lengths run from 0 to maxLength and empty texts occur too.
    const int length = int(random.bounded(maxLength + 1));
    const int letters = int(std::strlen(alphabet));
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(alphabet[random.bounded(letters)]);
    return text;
}

} // namespace

// Broken texts give a clear refusal and leave a usable board behind; none may crash.
TEST_F(ZerezRobustness, BrokenFenTexts)
{
    QRandomGenerator random(2024);
    const QString base
        = QStringLiteral("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        QString text = base;
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // Adding 1 allows an insertion at the very end, and keeps the bound positive when a
            // truncation has left the text empty.
            const int at = int(random.bounded(int(text.size()) + 1));
            switch (random.bounded(3)) {
            case 0:
                text.insert(at, QChar("KQRBNPkqrbnp12345678/ -wbacdefgh"[random.bounded(33)]));
                break;
            case 1:
                text.remove(at, 1);
                break;
            default:
                text.truncate(at);
                break;
            }
        }
        Board b;
        if (!b.fromFen(text))
            continue;
        ++accepted;
        // The damaged text may be accepted without being in normal form, so the two written forms
        // are compared and not the input.
        const Board again(b.toFen());
        EXPECT_EQ(again.toFen(), b.toFen()) << text.toStdString();
        if (b.validate() == Board::Valid) {
            EXPECT_EQ(b.legalMoveCount(), filteredMoveCount(b)) << text.toStdString();
        }
    }
    // Without one accepted text the checks in the loop would never have run.
    EXPECT_GT(accepted, 0);
    for (int i = 0; i < 2000; ++i) {
        Board b;
        // The result is ignored: these texts only have to be read without a crash.
        b.fromFen(randomText(random, "KQRBNPkqrbnp12345678/ -wb", 80));
    }
}

TEST_F(ZerezRobustness, BrokenMoveTexts)
{
    QRandomGenerator random(77);
    const Board positions[] = {Board::p_standardBoard,
        fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
        fen("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9")};
    for (const Board &b : positions) {
        for (int i = 0; i < 3000; ++i) {
            const QString text = randomText(random, "KQRBNPkqrbnpabcdefgh12345678xX-=()+#!?;Oo0Z ", 8);
            const Move m = b.parseMove(text);
            if (m.isLegal()) {
                EXPECT_TRUE(b.isMoveValid(m)) << text.toStdString();
                EXPECT_FALSE(b.isIllegalMove(m)) << text.toStdString();
            }
            Move::fromAlgebraic(text);
        }
    }
}
