// Evaluation frame; see eval.h.
#include "eval.h"

#include "evalpositional.h"
#include "materialtable.h"
#include "searchstate.h"
#include "tables.h"
#include "tt.h"

#include <initializer_list>

namespace engine {

// Computes the static score of a position for the side to move and records it, with flags and any
// verdict, in the top undo record. Evaluate tries a stalemate test and a cache first, then
// combines the material table, an endgame class term, threats and, through the hooks, positional
// or ending terms. Draw scaling and compression follow before the result is stored.
// ChooseKingTable should run once per search, since the root sums and king table in g_eval are
// shared by its evaluations. Evaluate also writes to the position itself, in its endgame scale
// and, for a while, its attack maps.
EvalState g_eval;
int (*EvaluatePositionalHook)(SearchPosition &, int, int, int) = nullptr;
int (*EndgameClassHook)(SearchPosition &, int, int, uint32_t &) = nullptr;
int (*EndgameFullHook)(SearchPosition &, int, int, int, int, int, uint32_t &) = nullptr;

namespace {

// King placement tables, rank 1 first.
const int8_t kCentralisation[64] = {
    1, 8, 16, 24, 24, 16, 8, 1, //
    8, 32, 40, 48, 48, 40, 32, 8, //
    16, 40, 56, 64, 64, 56, 40, 16, //
    24, 48, 64, 72, 72, 64, 48, 24, //
    24, 48, 64, 72, 72, 64, 48, 24, //
    16, 40, 56, 64, 64, 56, 40, 16, //
    8, 32, 40, 48, 48, 40, 32, 8, //
    1, 8, 16, 24, 24, 16, 8, 1, //
};

// High values are good for the lone king, so the mating side drives it towards low ones. For a
// light-squared bishop a1 and h8 hold 90 while the mating corners h1 and a8 hold 1.
int8_t g_lightBishopMate[64];
int8_t g_darkBishopMate[64];

void BuildMateTables()
{
    static const int8_t lower[4][8] = {
        {90, 83, 70, 57, 35, 27, 1, 1},
        {83, 95, 80, 70, 65, 45, 40, 1},
        {70, 80, 100, 90, 80, 43, 45, 27},
        {57, 70, 90, 110, 90, 80, 65, 35},
    };
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            // Ranks 5-8 are ranks 4-1 reversed square by square.
            int8_t v = rank < 4 ? lower[rank][file] : lower[7 - rank][7 - file];
            g_lightBishopMate[rank * 8 + file] = v;
            // Mirroring the files swaps the square colours, which turns the light-bishop table
            // into the dark-bishop one.
            g_darkBishopMate[rank * 8 + (7 - file)] = v;
        }
}

struct MaterialCounts
{
    int pawns, knights, bishops, rooks, queens;
};

MaterialCounts CountsOfSignature(uint32_t sig)
{
    // Pawns take four bits and each piece type two, so a piece count above 3 cannot be
    // represented.
    return {int((sig >> 16) & 15), int((sig >> 20) & 3), int((sig >> 22) & 3), int((sig >> 24) & 3),
        int((sig >> 26) & 3)};
}

int KingDistance(int a, int b)
{
    int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}

// Answers true only when the side plainly has no move; a doubtful case returns false and gets the
// normal evaluation. Pins are ignored, for example, so a pinned pawn with a capture in front of it
// still counts as mobile.
bool StalemateShortcut(SearchPosition &pos, int s)
{
    const int o = s ^ 1;
    const uint32_t sig = pos.signature[s];
    const int pawns = int((sig >> 16) & 15);
    if ((sig & 0xff) != 0 || int((sig >> 8) & 0xff) != pawns || pawns > 5)
        return false;
    const int king = KingSquare(pos, s);
    if (pos.attacks[o][king].direct != 0)
        return false;
    // A neighbouring square taken by an own pawn must be attacked too, or the test gives up,
    // although the king could not go there.
    for (uint64_t n = g_kingMask[king]; n; n &= n - 1)
        if (pos.attacks[o][LowestSquare(n)].direct == 0)
            return false;
    const int forward = s == kWhite ? 8 : -8;
    for (uint64_t p = pos.bitboards[s][kPawn]; p; p &= p - 1) {
        const int sq = LowestSquare(p);
        const int ahead = sq + forward;
        if (ahead < 0 || ahead > 63 || pos.board[ahead] == kEmpty)
            return false;
        for (int side : {-1, 1}) {
            const int file = FileOf(sq) + side;
            // Without this check a capture would wrap round the board: from h4 (31) the square
            // ahead is 39, and one more is 40, which is a6.
            if (file < 0 || file > 7)
                continue;
            const int target = ahead + side;
            // Zero means no en passant square; a1 can never be one.
            if (pos.colour[target] == o || (pos.enPassant != 0 && target == pos.enPassant))
                return false;
        }
    }
    return true;
}

// Material code for the table, or 648 and above when the table cannot hold the material.
int TableCode(SearchPosition &pos, int side, int &base, int s)
{
    int code = pos.materialCode[side];
    if (code < material::CodeCount)
        return code;
    const MaterialCounts c = CountsOfSignature(pos.signature[side]);
    // With two or more queens the base is moved by 64 against their owner, and the code stays out
    // of range so that the caller takes the fallback. The caller must therefore copy base only
    // after both calls.
    if (c.queens >= 2) {
        base += side == s ? -64 : 64;
        return code;
    }
    if (c.knights > 2 || c.rooks > 2)
        return material::CodeCount;
    const uint64_t bishops = pos.bitboards[side][kBishop];
    // The code is a mixed-radix number. Eight pawns, two knights, both bishop colours, two rooks
    // and a queen give 8 + 18 + 81 + 216 + 324 = 647, the highest code that fits.
    int rebuilt = c.pawns + 9 * c.knights + 108 * c.rooks + 324 * c.queens;
    // Bishops enter by square colour and not by number, so two on the same colour count once.
    if (bishops & kLightSquares)
        rebuilt += 27;
    if (bishops & kDarkSquares)
        rebuilt += 54;
    return rebuilt;
}

int FallbackOf(SearchPosition &pos)
{
    material::SideMaterial side[2];
    for (int c = 0; c < 2; ++c) {
        MaterialCounts m = CountsOfSignature(pos.signature[c]);
        side[c] = {pos.valueSum[c], m.pawns, m.knights, m.bishops, m.rooks, m.queens};
    }
    // The correction is in White's view; the caller turns the sign for Black.
    return material::FallbackCorrection(side[kWhite], side[kBlack]);
}

} // namespace

void ResetEvalState()
{
    static bool built = false;
    // The mate tables and the installed terms last for the whole run, so they are set up on the
    // first call alone.
    if (!built) {
        BuildMateTables();
        InstallEvaluationTerms();
        built = true;
    }
    for (int c = 0; c < 2; ++c) {
        g_eval.threatShift[c] = 6;
        g_eval.pieceThreatShift[c] = 5;
    }
    g_eval.styleSide = 0;
    g_eval.kingTable = kCentralisation;
    g_eval.rootValueSum[0] = g_eval.rootValueSum[1] = 0;
    // A limit that was already set survives the reset. Zero would put every ply beyond the limit.
    if (g_eval.evalPlyLimit == 0)
        g_eval.evalPlyLimit = MaxSearchPly;
}

void ChooseKingTable(const SearchPosition &root)
{
    // The reset comes first because it clears the root sums and restores the default king table.
    ResetEvalState();
    for (int c = 0; c < 2; ++c)
        g_eval.rootValueSum[c] = root.valueSum[c];
    for (int strong = 0; strong < 2; ++strong) {
        const int weak = strong ^ 1;
        if (root.materialCode[weak] != 0)
            continue;
        const uint16_t code = root.materialCode[strong];
        // One knight is 9, and a light or dark bishop 27 or 54, so 36 and 63 against a bare king
        // are the two bishop-and-knight mates.
        if (code == 9 + 27)
            g_eval.kingTable = g_lightBishopMate;
        else if (code == 9 + 54)
            g_eval.kingTable = g_darkBishopMate;
    }
}

int DrawScoreOf(const SearchPosition &pos, int side)
{
    int v = Search.drawValue[side];
    if (MainThread && MainThread->settings.swindleMode)
        v += (pos.valueSum[side] - pos.valueSum[side ^ 1]) >> 7;
    return v;
}

namespace {

// A checking slider also hits the square behind the king (the king must step off the line), so
// the terms see that square as attacked; the patch is taken off again after the terms.
struct XrayPatch
{
    int count = 0;
    uint8_t square[8];
    // The exact amounts are kept so that the undo takes off what was added, with no need to work
    // it out again.
    uint32_t increment[8];
};

void PatchBehindKing(SearchPosition &pos, int s, XrayPatch &patch)
{
    const int o = s ^ 1;
    const int king = KingSquare(pos, s);
    const uint32_t checkers = pos.attacks[o][king].direct;
    if (!(checkers & kAttackSliderMask))
        return;
    for (uint32_t slots = checkers & pos.sliderSlots[o] & kAttackSlotMask; slots; slots &= slots - 1) {
        const int slot = LowestSlot(slots);
        const int from = pos.pieceSquare[o][slot];
        if (from == kNoSquare)
            continue;
        const int dir = g_direction[king][from];
        if (dir == kNoDirection || dir >= 8)
            continue;
        const int behind = g_step[dir][king];
        if (behind == kNoSquare)
            continue;
        // The slot bit and the piece-type increment go into one word, so a single subtraction
        // removes both.
        const uint32_t add = (1u << slot) + kAttackIncrement[pos.board[from]];
        pos.attacks[o][behind].direct += add;
        pos.attacks[o][behind].xray += add;
        // A piece of the checked side behind its king now counts as attacked, and the summary
        // masks must agree with the attack map.
        if (pos.colour[behind] == s) {
            pos.attackedSlots[s] |= pos.squareSlot[behind];
            pos.attackedSquares |= SquareBit(behind);
        }
        patch.square[patch.count] = uint8_t(behind);
        patch.increment[patch.count] = add;
        ++patch.count;
    }
}

void UnpatchBehindKing(SearchPosition &pos, int s, const XrayPatch &patch)
{
    const int o = s ^ 1;
    for (int i = patch.count - 1; i >= 0; --i) {
        const int q = patch.square[i];
        pos.attacks[o][q].direct -= patch.increment[i];
        pos.attacks[o][q].xray -= patch.increment[i];
        // The masks are cleared only if no other attacker remains, so a piece that was attacked
        // before the patch keeps its mark.
        if (pos.colour[q] == s && pos.attacks[o][q].direct == 0) {
            pos.attackedSlots[s] &= uint16_t(~pos.squareSlot[q]);
            pos.attackedSquares &= ~SquareBit(q);
        }
    }
}

} // namespace

int Evaluate(SearchPosition &pos, int ply, int depth, int alpha, int beta)
{
    // A null table means that no reset has run yet; everything below needs the table and the
    // shifts.
    if (!g_eval.kingTable)
        ResetEvalState();
    const int s = pos.sideToMove, o = s ^ 1;
    UndoRecord &rec = *pos.undoTop;
    // The parent's record is read for the lazy exit, so the undo stack must hold a record below
    // the top one.
    const UndoRecord &prev = *(pos.undoTop - 1);
    pos.endgameScale = 16;
    pos.secondThreat[s] = 0;
    const bool inCheck = (rec.flags & kUndoGivesCheck) != 0;

    if (!inCheck && StalemateShortcut(pos, s)) {
        rec.flags = (rec.flags & ~kVerdictMask) | kVerdictStalemate;
        rec.staticEval = int16_t(Search.drawValue[s]);
        return Search.drawValue[s];
    }

    // The value 128 for plies beyond the limit rules out both the cache and the lazy exit, and it
    // selects the threat bonus at the end.
    const int depthMode = ply < g_eval.evalPlyLimit ? depth : 128;
    rec.flags &= ~kEvalComputed;

    // Evaluation cache.
    uint64_t *cacheSlot = nullptr;
    const uint32_t keyLow = uint32_t(pos.key), keyHigh = uint32_t(pos.key >> 32);
    if (tt::Hash.auxTables[s] && tt::Hash.auxMask && depthMode < 11) {
        cacheSlot = &tt::Hash.auxTables[s][keyLow & tt::Hash.auxMask];
        const uint64_t e = *cacheSlot;
        // An entry holds the threat bits and evalDetail in its low byte, then the score plus 2048
        // in twelve bits, then 44 key bits. A score of -100 is stored as 1948. A hit returns
        // before any material or threat work.
        if ((e >> 20) == ((uint64_t(keyHigh) << 12) | (keyLow >> 20))) {
            rec.flags |= uint32_t(e & kUndoThreatBits) | kEvalComputed;
            rec.evalDetail = uint8_t((e >> 4) & 0xf);
            const int score = int((e >> 8) & 0xfff) - 2048;
            rec.staticEval = int16_t(score);
            return score;
        }
    }

    // The mover gets 12 points for having the move.
    int base = pos.valueSum[s] - pos.valueSum[o] + 12;
    // Equal sums make White the stronger side, so the class rules get a definite side even then.
    const int stronger = pos.valueSum[kBlack] > pos.valueSum[kWhite] ? kBlack : kWhite;
    const int codeS = TableCode(pos, s, base, s);
    const int codeO = TableCode(pos, o, base, s);
    int score = base;
    int kind = 15;
    uint32_t verdict = 0;
    bool deadDraw = false; // classes 20 and 21: the draw score goes straight to storage
    bool skipToThreat = false; // class 20 with the weak king in a corner: exactly the draw value

    if (codeS < material::CodeCount && codeO < material::CodeCount) {
        const uint16_t entry = material::Table[codeS][codeO];
        // A scale of 0 in the table means none given and leaves the neutral 16; a drawing 0 can
        // come only from a class rule.
        if (material::ScaleOf(entry) != 0)
            pos.endgameScale = uint8_t(material::ScaleOf(entry));
        if (!material::IsClassEntry(entry)) {
            score = base + material::CorrectionOf(entry);
        } else {
            const int cls = material::ClassOf(entry);
            kind = cls;
            int term = 0;
            if (cls == material::MinorVsMinor) {
                const int weakKing = KingSquare(pos, o);
                if (weakKing == A1 || weakKing == H1 || weakKing == A8 || weakKing == H8) {
                    // This path gives the bare draw value, without the small material share that
                    // the other draws carry.
                    score = Search.drawValue[s];
                    rec.staticEval = int16_t(score);
                    rec.evalDetail = 0;
                    skipToThreat = true;
                } else {
                    verdict = kVerdictDeadDraw;
                    deadDraw = true;
                }
            } else if (cls == material::DeadDraw) {
                verdict = kVerdictDeadDraw;
                deadDraw = true;
            } else {
                if ((cls & 0x2f) == 1)
                    kind = pos.valueSum[stronger ^ 1] == 0 ? 16 : 1;
                if (EndgameClassHook)
                    term = EndgameClassHook(pos, cls, stronger, verdict);
            }
            if (!skipToThreat)
                score = stronger == s ? base + term : base - term;
        }
    } else {
        const int f = FallbackOf(pos);
        score = s == kWhite ? base + f : base - f;
    }

    // The material share keeps a small preference among drawn positions: 640 ahead adds 5 points.
    const int drawScoreValue = ((pos.valueSum[s] - pos.valueSum[o]) >> 7) + Search.drawValue[s];
    // A rule that finds a draw gives the draw score, but the position is still evaluated in full:
    // its threats and king-attack details reach the search and the evaluation cache.
    if (verdict & kVerdictDraw)
        score = drawScoreValue;
    bool atStorage = false;
    if (!skipToThreat && deadDraw) {
        atStorage = true;
    } else if (!skipToThreat && pos.endgameScale == 0) {
        score = drawScoreValue;
        rec.staticEval = int16_t(score);
        rec.evalDetail = 0;
        // A draw that a rule proves (a wrong bishop with the king in the corner) tells the search.
        rec.flags = (rec.flags & ~kVerdictMask) | verdict;
        skipToThreat = true;
    }

    if (!skipToThreat && !atStorage) {
        // Pawnless endings: drive the lone king to the edge (or the right corner).
        if (pos.bitboards[kWhite][kPawn] == 0 && pos.bitboards[kBlack][kPawn] == 0) {
            const int8_t *c = g_eval.kingTable;
            const int wk = KingSquare(pos, kWhite), bk = KingSquare(pos, kBlack);
            int t = 0;
            if (pos.valueSum[kWhite] == pos.valueSum[kBlack])
                t = c[wk] - c[bk];
            else if (pos.valueSum[kWhite] > pos.valueSum[kBlack])
                t = pos.valueSum[kWhite] >= 417 ? 100 - (16 * KingDistance(wk, bk) + c[bk]) : 0;
            else
                t = pos.valueSum[kBlack] >= 417 ? c[wk] + 16 * KingDistance(wk, bk) - 100 : 0;
            score += s == kWhite ? t : -t;
        }
        score
            += (pos.threatTotal[o] >> g_eval.threatShift[o]) - (pos.threatTotal[s] >> g_eval.threatShift[s]);

        // A cheap estimate: the parent's score seen from this side, less the gain of the last
        // move, plus 16. A parent score of 50 and a gain of 100 give -134.
        const int lazy = 16 - (prev.staticEval + pos.lastGain);
        bool lazyExit = false;
        if (depthMode <= 0) {
            if (inCheck)
                lazyExit = true;
            else if (kind <= 15 && (prev.flags & kUndoThreatBits) == 0
                && (score + pos.positionalMax[s] <= alpha || score + pos.positionalMin[s] >= beta))
                lazyExit = true;
        }
        if (lazyExit) {
            score = lazy;
        } else {
            rec.flags |= kEvalComputed;
            XrayPatch patch;
            // The patch must enclose the terms exactly, since later code reads the same attack
            // maps.
            PatchBehindKing(pos, s, patch);
            if (kind <= 15) {
                if (EvaluatePositionalHook)
                    score = EvaluatePositionalHook(pos, s, score, stronger);
            } else if (kind <= 19 && EndgameFullHook) {
                score = EndgameFullHook(pos, kind, s, score, stronger, ply, verdict);
            }
            UnpatchBehindKing(pos, s, patch);
        }
        // The hooks may have found a draw, and they may also have overwritten the draw score set
        // earlier.
        if (verdict & kVerdictDraw)
            score = drawScoreValue;

        if (pos.endgameScale != 16) {
            int v = s == kWhite ? score : -score;
            const int d = Search.drawValue[kWhite];
            int scale = pos.endgameScale;
            bool apply = true;
            // The pawn file masks are filled during the full evaluation, so after a lazy exit the
            // scale is used as it stands.
            if (rec.flags & kEvalComputed) {
                const int strongSide = v > d ? kWhite : kBlack;
                const int weakSide = strongSide ^ 1;
                const uint8_t own = pos.pawnFileMasks[strongSide], other = pos.pawnFileMasks[weakSide];
                const uint8_t passed = pos.pawnFileMasks[2 + strongSide];
                // Each file where the stronger side alone has pawns, and each file in its
                // passed-pawn mask, adds 2. A scale of 8 with one file that is both becomes 12.
                scale += 2 * (__builtin_popcount(own & ~other) + __builtin_popcount(passed));
                apply = scale < 16;
            }
            if (apply) {
                const int f = 16 - scale;
                // The score moves towards the draw value by f sixteenths. At scale 12, with a draw
                // value of 0, 120 becomes 120 - 120 * 4 / 16 = 90.
                if (v > d)
                    v -= ((v - d) * f) / 16;
                else if (v < d)
                    v += ((d - v) * f) / 16;
            }
            score = s == kWhite ? v : -v;
        }
        atStorage = true;
    }

    if (atStorage) {
        // Beyond 4096 only a quarter of the excess counts, so 5000 becomes 4322.
        if (score > 4096)
            score = 4096 + (score - 4096) / 4;
        else if (score < -4096)
            score = -4096 - (-score - 4096) / 4;
        rec.staticEval = int16_t(score);
        // Adding 64 before the shift rounds to the nearest 128: a second threat of 200 gives 2.
        rec.evalDetail = uint8_t((pos.secondThreat[s] + 64) >> 7);
        rec.flags = (rec.flags & ~kVerdictMask) | verdict;
        // Lazy scores are estimates that depend on the parent, and an entry has no room for the
        // king-attack flags or for scores beyond twelve bits. None of these may enter the cache.
        if (cacheSlot && (rec.flags & kEvalComputed) && !(rec.flags & kKingAttackFlags) && score >= -2048
            && score <= 2047) {
            *cacheSlot = (rec.flags & kUndoThreatBits) | (uint64_t(rec.evalDetail & 0xf) << 4)
                | (uint64_t(score + 2048) << 8) | (uint64_t(keyLow >> 20) << 20) | (uint64_t(keyHigh) << 32);
        }
    }

    if (depthMode == 128) {
        rec.flags |= kBeyondPlyLimit;
        if ((rec.flags & kVerdictMask) == 0 && kind != 1) {
            // Beyond the limit half of the opponent's threatened value is credited, or a quarter
            // when in check from ply 3 on: 200 gives 100 or 50. This comes after storage, so
            // staticEval stays without it.
            int extra = pos.threatTotal[o] / 2;
            if (inCheck && ply >= 3)
                extra /= 2;
            score += extra;
        }
    }
    return score;
}

} // namespace engine
