// Endgame class rules; see endgame.h.
#include "endgame.h"

#include "eval.h"
#include "evalpawns.h"
#include "evalpositional.h"
#include "materialtable.h"
#include "movegen.h"
#include "pawnrace.h"
#include "searchstate.h"
#include "tables.h"
#include "threats.h"

namespace engine {

namespace {

// Turns endings with special rules into a score term, a drawing scale or a verdict.
// EndgameClassRule serves the material dispatch, and EndgameFullRule serves kinds 16 to 19 later
// in the same evaluation. The scaling rules write pos.endgameScale: 16 leaves the score alone,
// smaller values pull it towards the draw, and 0 makes the frame give the draw score at once.
// Several rules look at a single pawn or bishop of a side and rely on the dispatch for the right
// material. Ranks count from 0, so relative rank 6 is the last one before promotion.
const int kMatingPawnFree[8] = {508, 568, 568, 622, 700, 776, 868, 996};
// Both tables are indexed by 7 minus the moves to promote. A pawn on relative rank 6 reads 868
// when the weaker king cannot catch it and 196 when it can.
const int kMatingPawnHeld[8] = {18, 30, 30, 54, 90, 137, 196, 266};

int Abs(int x)
{
    return x < 0 ? -x : x;
}
int MovesToPromote(int side, int square)
{
    // The double step makes relative ranks 1 and 2 equal at 5 moves; a pawn on rank 4 needs 3.
    const int r = RelativeRank(side, square);
    return r <= 2 ? 5 : 7 - r;
}
int Foremost(const SearchPosition &pos, int side)
{
    // The side must have a pawn, since counting the leading zeros of an empty set is undefined.
    // The highest square is the most advanced for White, the lowest for Black.
    const uint64_t p = pos.bitboards[side][kPawn];
    return side == kWhite ? 63 - __builtin_clzll(p) : LowestSquare(p);
}
int PromotionSquare(int side, int square)
{
    return MakeSquare(FileOf(square), side == kWhite ? 7 : 0);
}

} // namespace

void ScaleWrongBishopRookPawn(SearchPosition &pos, int side, int, uint32_t &verdict)
{
    // The rule belongs to the bishop's side, whichever side is to move or stands better.
    const int s = pos.bitboards[kWhite][kBishop] ? kWhite : kBlack;
    const int d = s ^ 1;
    const uint64_t own = pos.bitboards[s][kPawn], theirs = pos.bitboards[d][kPawn];
    if (!own)
        return;
    const uint64_t fileA = 0x0101010101010101ULL, fileH = fileA << 7;
    // The attacker's pawns must all share one rook file; a pawn elsewhere gives file 0 and leaves
    // the scale untouched.
    const uint64_t file = (own & ~fileA) == 0 ? fileA : (own & ~fileH) == 0 ? fileH : 0;
    if (!file || (theirs & ~file))
        return;
    const int front = Foremost(pos, s);
    if (theirs) {
        // The defender's pawns must all stand in front of the attacker's.
        const int rear = s == kWhite ? LowestSquare(theirs) : 63 - __builtin_clzll(theirs);
        // The defender's pawn nearest the attacker's home rank decides. With a white pawn on a4 it
        // must stand on a5 or beyond.
        if (RelativeRank(s, rear) <= RelativeRank(s, front))
            return;
    }
    const int q = PromotionSquare(s, front);
    const uint64_t bishops = pos.bitboards[s][kBishop];
    const uint64_t qColour = SquareColour(q) ? kDarkSquares : kLightSquares;
    // A bishop that covers the promotion square can drive the king out of the corner, so the rule
    // does not apply.
    if (bishops & qColour)
        return;
    const int defKing = KingSquare(pos, d), ownKing = KingSquare(pos, s);
    const int dist = Distance(defKing, q);
    // A king on or next to the promotion square cannot be dislodged. The draw verdict is held back
    // while the defender has pawns, because they may still take away the stalemate defence.
    if (dist < 2) {
        pos.endgameScale = 0;
        if (!theirs)
            verdict = kVerdictRuleDraw;
        return;
    }
    // Having the move brings the defending king one step nearer. From distance 4 it then needs 3,
    // so a pawn on relative rank 4, also needing 3, does not outrun it.
    const int reach = dist - (side == d ? 1 : 0);
    if (!theirs && MovesToPromote(s, front) < reach)
        return;
    // The attacking king may be close enough to shut the defender out. With reach 3, a king within
    // 4 squares of the corner ends the rule unless the defender has pawns.
    if (Distance(ownKing, q) < reach + 2) {
        if (!theirs)
            return;
        const int w = s == kWhite ? LowestSquare(theirs) : 63 - __builtin_clzll(theirs);
        // The rearmost defending pawn can be won if it stands on the bishop's colour, or if the
        // attacking king can go by way of it to the corner within the defender's reach.
        if ((SquareBit(w) & ~qColour) != 0 || Distance(q, w) + Distance(w, ownKing) <= reach)
            return;
    }
    pos.endgameScale = 1;
}

void ScaleBishopPawnVsMinor(SearchPosition &pos, int stronger)
{
    const int s = stronger, d = s ^ 1;
    if (!pos.bitboards[s][kPawn] || !pos.bitboards[s][kBishop])
        return;
    const int p = LowestSquare(pos.bitboards[s][kPawn]);
    const int k = KingSquare(pos, d);
    const int bishop = LowestSquare(pos.bitboards[s][kBishop]);
    // A king on the pawn's file ahead of it blocks the pawn. It holds if the bishop cannot attack
    // its square, or if it is still below relative rank 6 and has room behind it.
    const bool kingInFront = FileOf(k) == FileOf(p) && RelativeRank(s, k) > RelativeRank(s, p);
    if (kingInFront && (SquareColour(k) != SquareColour(bishop) || RelativeRank(s, k) < 6)) {
        pos.endgameScale = 0;
        return;
    }
    const uint64_t defBishops = pos.bitboards[d][kBishop];
    if (!defBishops || pos.bitboards[d][kKnight])
        return;
    // From here on the rule needs bishops of opposite colours, with no defending knight.
    const int db = LowestSquare(defBishops);
    if (SquareColour(db) == SquareColour(bishop))
        return;
    // With the pawn still on the fifth rank or lower, opposite bishops are taken as a draw without
    // looking at its path.
    if (RelativeRank(s, p) < 5) {
        pos.endgameScale = 0;
        return;
    }
    const bool bishopAttacked = pos.attacks[s][db].direct != 0;
    // For a pawn further up, one held square on its path is enough: the king standing on it, or
    // the bishop covering it. The bishop's cover does not count while the bishop itself is
    // attacked.
    for (int q = p + Forward(s); q >= 0 && q < 64; q += Forward(s)) {
        if (q == k || ((pos.attacks[d][q].direct & kAttackBishopMask) && !bishopAttacked)) {
            pos.endgameScale = 0;
            return;
        }
    }
}

int QueenVsPawn(SearchPosition &pos, int stronger, uint32_t &verdict)
{
    const int qs = pos.bitboards[kWhite][kQueen] ? kWhite : kBlack;
    const int ps = qs ^ 1;
    if (!pos.bitboards[ps][kPawn])
        return 0;
    const int p = LowestSquare(pos.bitboards[ps][kPawn]);
    const int r = PromotionSquare(ps, p);
    const int kp = KingSquare(pos, ps), kq = KingSquare(pos, qs);
    // A queen's king near the promotion square and a pawn's king far from it both raise the term.
    // Distances of 3 for the pawn's king and 5 for the queen's give 2 * (3 - 5) = -4.
    int term = 2 * (Manhattan(kp, r) - Manhattan(kq, r));
    if (RelativeRank(ps, p) == 6) {
        const bool defends = (g_kingMask[kp] & SquareBit(r)) != 0;
        const bool rHolds = pos.colour[r] == ps;
        const int kpRel = RelativeSquare(ps, kp);
        const bool corner = kpRel == A1 || kpRel == H1 || kpRel == A8 || kpRel == H8;
        // With a bishop's pawn and the king in the corner beside it, taking the pawn can be
        // stalemate. This shape therefore does not count as an undefended pawn unless the queen's
        // side is to move and already attacks the promotion square.
        const bool stalemateShape = corner && (FileOf(p) == 2 || FileOf(p) == 5) && Distance(kp, r) == 2;
        if (pos.board[r] == kQueen) {
            term += 96;
        } else if (!defends && !rHolds
            && !(stalemateShape && !(pos.sideToMove == qs && pos.attacks[qs][r].direct))) {
            term += 32;
        } else {
            // A tempo more for the defence when the pawn shields its king from the queen, or when
            // the queen must look after its own king on the line towards the pawn's king.
            int b = rHolds ? 1 : 0;
            const int queenSquare = LowestSquare(pos.bitboards[qs][kQueen]);
            if (!b && IsOnOpenKingLine(pos, qs, p))
                b = 1;
            if (!b && pos.sideToMove == qs && (pos.attacks[qs][kq].direct & pos.squareSlot[queenSquare])
                && g_direction[kq][queenSquare] != kNoDirection
                && g_direction[kq][queenSquare] == g_direction[kp][queenSquare]
                && IsLineOpen(pos, queenSquare, kq))
                b = 1;
            // Here a counts the tempi that help the queen's king: one for b, and one for having
            // the move or giving check. The distance limits below are all relaxed by it.
            const int a = b + (pos.sideToMove == qs ? 1 : (pos.attacks[qs][kp].direct ? 1 : 0));
            const int f = FileOf(p);
            bool drawn = false;
            if (f == 0 || f == 7) {
                // For a rook's pawn a king on the promotion square counts twice, since it has
                // already raised b. With the queen to move, aa is then 3, and the draw needs a
                // king distance above 6 or a Manhattan distance above 11.
                const int aa = a + (rHolds ? 1 : 0);
                drawn = Distance(kq, r) - aa > 3 || Manhattan(kq, r) - 2 * aa > 5;
            } else if (f == 2 || f == 5) {
                if (FileOf(kp) >= 2 && FileOf(kp) <= 5) {
                    drawn = Distance(kq, r) - a > 3;
                } else {
                    // The pawn's king beside its corner with the queen along the pawn's rank: a king
                    // that comes up to the square two ranks in from it is a tempo nearer the mate.
                    const int kpOwn = RelativeSquare(ps, kp);
                    const bool besideCorner = kpOwn == B8 || kpOwn == G8 || kpOwn == A7 || kpOwn == H7;
                    int aa = a;
                    // Testing besideCorner first puts the king on one of its last two ranks, so
                    // the square two ranks back is on the board.
                    if (besideCorner && RankOf(queenSquare) == RankOf(p) && Distance(queenSquare, p) >= 2
                        && Distance(kq, kp - 2 * Forward(ps)) <= 2)
                        ++aa;
                    drawn = Distance(kq, p) - aa > 1;
                }
            }
            // Knight's and centre pawns leave drawn false. The term stays as it is, because the
            // frame replaces the whole score when it sees a draw verdict.
            if (drawn)
                verdict = kVerdictRuleDraw;
        }
    }
    return qs == stronger ? term : -term;
}

int RookPawnVsRook(SearchPosition &pos, int stronger)
{
    const int s = pos.bitboards[kWhite][kPawn] ? kWhite : kBlack;
    const int d = s ^ 1;
    if (!pos.bitboards[s][kPawn] || !pos.bitboards[s][kRook] || !pos.bitboards[d][kRook])
        return 0;
    // Turn the board so that the pawn moves up on files a to d.
    auto turn = [&](int sq) {
        // Flipping ranks for Black and then files for e to h gives one set of rules for all pawns.
        // A black pawn on g3 (22) becomes 46 and then 41, which is b6.
        int t = s == kWhite ? sq : sq ^ 56;
        return FileOf(LowestSquare(pos.bitboards[s][kPawn])) >= 4 ? t ^ 7 : t;
    };
    const int p = turn(LowestSquare(pos.bitboards[s][kPawn]));
    const int ks = turn(KingSquare(pos, s)), kd = turn(KingSquare(pos, d));
    const int rs = turn(LowestSquare(pos.bitboards[s][kRook])),
              rd = turn(LowestSquare(pos.bitboards[d][kRook]));
    const int q = MakeSquare(FileOf(p), 7);
    const int df = Abs(FileOf(p) - FileOf(kd));
    // The cuts below start from the scale the material entry gave; a case that matches replaces or
    // halves it.
    int scale = pos.endgameScale;
    if (pos.threatenedSlots[d] == 0) {
        const bool kdInFront = RankOf(kd) > RankOf(p);
        // The defending king is on the promotion square, or in front of the pawn within one file
        // and nearer to that square than the attacker. A pawn on the a or b file gives 8, on c or
        // d 16. For a b6 pawn, king b8 and rook on the first rank with the defender to move, 8 is
        // halved here to 4 and below to 2.
        if (kd == q || (df < 2 && kdInFront && Distance(q, kd) < Distance(q, ks))) {
            scale = FileOf(p) <= 1 ? 8 : 16;
            if (RankOf(p) == 5
                && (RankOf(rd) == 0 || (pos.sideToMove == d && Abs(FileOf(rd) - FileOf(p)) > 2)))
                scale /= 2;
            // The defending rook holds the rank just ahead of the pawn and keeps the attacking
            // king from crossing it.
            if (RankOf(p) <= 4 && RankOf(rd) == RankOf(p) + 1 && RankOf(ks) < RankOf(rd))
                scale /= 2;
            // The attack maps use real squares, so the king is looked up again instead of using
            // the turned ks.
            const bool sInCheck = pos.sideToMove == s && pos.attacks[d][KingSquare(pos, s)].direct != 0;
            if (RankOf(p) >= 5 && kd == q && RankOf(rd) == 0
                && (pos.sideToMove == d || sInCheck || Distance(ks, p) > 1))
                scale /= 2;
        }
    }
    // The defending rook behind a seventh-rank pawn with the king in the short corner.
    if (pos.threatenedSlots[d] == 0 && rs == q && RankOf(p) == 6 && (kd == G7 || kd == H7)
        && FileOf(rd) == FileOf(p)) {
        const bool near = Distance(ks, p) <= 1;
        if ((RankOf(rd) <= 2 && !near) || (RankOf(rd) > 2 && Distance(ks, p) > 2))
            scale = 1;
    }
    // Pawn b5, kings b6 and e7 and the defending rook on h5 give 3 * 16 + 4 - 4 * (6 + 6) - 64 =
    // -60. The cut-off king then adds 24 and 64, for a final 28.
    int t = df * (FileOf(p) < FileOf(kd) ? 16 : 4) + 4 * (RankOf(ks) - RankOf(p))
        - 4 * (Abs(FileOf(rd) - FileOf(p)) + Distance(rd, p))
        - (FileOf(rd) == FileOf(p) && RankOf(rd) < RankOf(p) ? 80 : 64);
    if (df > 2) {
        static const int cutOff[4] = {5, 4, 3, 3};
        // A king cut off by enough files is worth a flat 128 when the pawn is on the a file or its
        // own king is far away.
        if ((FileOf(p) == 0 || Distance(ks, p) > 2) && df >= cutOff[FileOf(p)])
            t += 128;
        else {
            t += 8 * df;
            // Since df is at least 3 here, the case that misses these 64 points is a knight's pawn
            // below the fifth rank with the king exactly three files away.
            if (RankOf(p) >= 4 || df >= (FileOf(p) == 1 ? 4 : 3)) {
                t += 64;
                // A rook on the fourth rank can shield its king from checks along the file while
                // the seventh-rank pawn promotes.
                if (RankOf(rs) == 3 && RankOf(p) == 6)
                    t += 128;
            }
        }
    }
    // A defending rook far on the other side of the pawn checks from the side.
    const int rookFiles = Abs(FileOf(rd) - FileOf(p));
    // The product is negative when the defending rook and the attacking king are on opposite sides
    // of the pawn. Five files of distance then cost 40.
    if (rookFiles > 2 && (FileOf(rd) - FileOf(p)) * (FileOf(ks) - FileOf(p)) < 0)
        t -= 8 * rookFiles;
    if (FileOf(p) == 0) {
        t -= 64;
        // A rook or king in front of its own a7 pawn blocks it. The scale is spared when the rook
        // is on the b file and the kings are more than 3 apart.
        if (RankOf(p) == 6 && !(FileOf(rs) == 1 && Manhattan(ks, kd) > 3)) {
            if (rs == p + 8)
                scale /= 2;
            if (ks == p + 8)
                scale /= 2;
        }
    }
    // A scale of 1 from the short-corner rule is halved to 0 when the rook stands before an a7
    // pawn. It goes back to 1 because the frame would take 0 as a draw and skip the evaluation.
    if (scale == 0)
        scale = 1;
    pos.endgameScale = uint8_t(scale);
    return s == stronger ? t : -t;
}

int MatingTerm(SearchPosition &pos, int stronger, int)
{
    const int s = stronger, w = s ^ 1;
    const int8_t *table = g_eval.kingTable;
    const int sk = KingSquare(pos, s), wk = KingSquare(pos, w);
    const bool sToMove = pos.sideToMove == s;
    const bool sInCheck = sToMove && pos.attacks[w][sk].direct != 0;
    int t = 0;
    // A lead of 640 counts if the stronger side can move freely, or if it remains after taking off
    // that side's threatened value. A lead of 700 with 100 threatened passes only on the first
    // test.
    if ((pos.signature[s] & 0xff) >= 2
        && ((sToMove && !sInCheck && pos.valueSum[w] + 640 <= pos.valueSum[s])
            || pos.valueSum[w] + 640 <= pos.valueSum[s] - pos.threatTotal[s])) {
        int base, c;
        if (pos.valueSum[w] == 0) {
            base = 1460;
            c = -1;
            // c is the best table value among the bare king's unattacked neighbours, so taking
            // away good flight squares raises the term. With no free square it falls back to the
            // king's own square.
            for (uint64_t m = g_kingMask[wk]; m; m &= m - 1) {
                const int q = LowestSquare(m);
                if (pos.attacks[s][q].direct == 0 && table[q] > c)
                    c = table[q];
            }
            if (c < 0)
                c = table[wk];
        } else {
            base = 256;
            c = table[wk];
        }
        // With a rook, kings on f7 and h8 and h7 as the one free square, this is 1460 + 220 - 1 -
        // 16 * 3 - 8 = 1623 on the default table.
        t = base + ((pos.bitboards[s][kRook] | pos.bitboards[s][kQueen]) ? 220 : 0) - table[wk]
            - 16 * Manhattan(sk, wk) - c;
    }
    for (uint64_t b = pos.bitboards[s][kPawn]; b; b &= b - 1) {
        const int sq = LowestSquare(b);
        const int m = MovesToPromote(s, sq);
        const int reach = Distance(wk, PromotionSquare(s, sq)) - (pos.sideToMove == w ? 1 : 0);
        // Once t passes 999 the remaining pawns use the small table, even if they run free. Two
        // free pawns on ranks 6 and 4 give 868 + 700 = 1568, and a third adds its held value.
        t += t <= 999 && reach > m ? kMatingPawnFree[7 - m] : kMatingPawnHeld[7 - m];
    }
    return t;
}

int EndgameClassRule(SearchPosition &pos, int cls, int stronger, uint32_t &verdict)
{
    // The mask drops bit 16, so class 17 takes the same path as class 1. The result lies in the
    // scale and the verdict, hence the term of 0.
    if ((cls & 0x2f) == 1) {
        ScaleWrongBishopRookPawn(pos, pos.sideToMove, stronger, verdict);
        return 0;
    }
    switch (cls) {
    case 2:
        return QueenVsPawn(pos, stronger, verdict);
    case 3:
        return RookPawnVsRook(pos, stronger);
    case 5:
        ScaleBishopPawnVsMinor(pos, stronger);
        return 0;
    default:
        return 0;
    }
}

int EndgameFullRule(
    SearchPosition &pos, int kind, int side, int score, int stronger, int ply, uint32_t &verdict)
{
    // The frame's draw scaling reads the pawn file masks of this position.
    ProbePawnStructure(pos);
    switch (kind) {
    case 16:
    case 17: {
        const int t = MatingTerm(pos, stronger, score);
        // The term is in the stronger side's view, while score belongs to the side to move.
        const int result = side == stronger ? score + t : score - t;
        // Deep enough in the search, a mating advantage that was not there at the root is a win.
        const int weaker = stronger ^ 1;
        // The lead must hold after threats and must be absent from the root sums that
        // ChooseKingTable saved. Without that comparison, positions already winning at the root
        // would get the verdict everywhere.
        if (ply > 5 && ply >= Search.iterations && side == stronger
            && pos.valueSum[weaker] + 640 <= pos.valueSum[stronger] - pos.threatTotal[stronger]
            && !(g_eval.rootValueSum[weaker] + 640 <= g_eval.rootValueSum[stronger])) {
            if (result >= 1001)
                verdict = kVerdictWon;
            else if (result <= -1001)
                verdict = kVerdictLost;
        }
        return result;
    }
    case 18:
        return EvaluatePawnEnding(pos, side, score, stronger, verdict);
    case 19:
        return EvaluateKingPawnVsKing(pos, side, verdict);
    default:
        return score;
    }
}

} // namespace engine
