// Writes a seeded corpus of random legal games as PGN, with what real files hold:
// comments, clock commands, NAGs in both forms, nested variations and results.
// The same seed always gives the same file.
//   pgn-corpus GAMES SEED OUTPUT
#include <board.h>

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Appends words to a caller's array, parted by a space or a line break, with lines of at most 79
// columns unless a single word is longer. It keeps a reference, so the array must outlive it, and
// it assumes that the array ends at the start of a line when it is built.
class Writer
{
public:
    explicit Writer(QByteArray &out)
        : m_out(out)
    { }

    void word(const QByteArray &text)
    {
        // The 1 is for the space: at column 75 a word of 3 still fits and ends at 79, while a word
        // of 4 starts a new line. Words are never split, not even a comment with spaces in it.
        if (m_column > 0 && m_column + text.size() + 1 > 79) {
            m_out += '\n';
            m_column = 0;
        } else if (m_column > 0) {
            m_out += ' ';
            ++m_column;
        }
        m_out += text;
        m_column += text.size();
    }
    void endLine()
    {
        m_out += '\n';
        m_column = 0;
    }

private:
    QByteArray &m_out;
    qsizetype m_column = 0;
};

using Random = std::mt19937_64;

// Gives 0 to count - 1; count must be above zero.
int pick(Random &random, int count)
{
    return static_cast<int>(random() % static_cast<unsigned>(count));
}

// writeLine draws from these lists with the literal counts 8 and 6, which must change along with
// them.
const char *const comments[] = {"A solid choice.", "White keeps the initiative.",
    "Black must be careful here.", "The only move.", "An interesting idea, worth a closer look.",
    "Threatening mate.", "Better was to castle first.", "Time trouble."};
const char *const textNags[] = {"!", "?", "!!", "??", "!?", "?!"};

QByteArray clock(Random &random)
{
    // Up to 5399 seconds, drawn afresh for each move, so the times do not run down. 3725 becomes
    // 1:02:05.
    const int seconds = pick(random, 5400);
    return QByteArray("{[%clk ") + QByteArray::number(seconds / 3600) + ':'
        + QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':'
        + QByteArray::number(seconds % 60).rightJustified(2, '0') + "]}";
}

// Plays `length` random legal moves from `board`, writing them; sometimes opens a variation.
void writeLine(Writer &writer, Board board, int startPly, int length, int depth, bool clocks, Random &random)
{
    // A black move gets its number only at the start of a line or after a clock, a comment or a
    // variation; a white move is always numbered.
    bool needNumber = true;
    for (int ply = 0; ply < length; ++ply) {
        MoveBuffer moves;
        board.generateLegalMoves(moves);
        if (moves.count == 0)
            return;
        const Move move = moves.moves[pick(random, moves.count)];
        // Plies count from 0: ply 6 is White's and is written "4.", ply 7 is Black's and gives
        // "4..." when a number is needed.
        const int number = (startPly + ply) / 2 + 1;
        if ((startPly + ply) % 2 == 0)
            writer.word(QByteArray::number(number) + '.');
        else if (needNumber)
            writer.word(QByteArray::number(number) + "...");
        needNumber = false;
        QByteArray san = board.moveToSan(move).toLatin1();
        // One roll serves both forms: 0 to 3 adds a sign to the move, 4 to 7 writes a "$" code
        // from 1 to 21, so a move never gets both.
        const int roll = pick(random, 100);
        if (roll < 4)
            san += textNags[pick(random, 6)];
        writer.word(san);
        if (roll >= 4 && roll < 8) {
            writer.word('$' + QByteArray::number(1 + pick(random, 21)));
        }
        if (clocks) {
            writer.word(clock(random));
            needNumber = true;
        }
        if (pick(random, 100) < 5) {
            writer.word(QByteArray("{") + comments[pick(random, 8)] + '}');
            needNumber = true;
        }
        if (depth < 3 && moves.count > 1 && pick(random, 100) < 6) {
            writer.word("(");
            // The move is already written but not yet played on `board`, so the variation starts
            // from the position before it, at the same ply. The board is passed by value, which
            // leaves this one unchanged. With `depth` below 3 required, variations nest at most
            // three deep.
            writeLine(writer, board, startPly + ply, 1 + pick(random, 6), depth + 1, false, random);
            writer.word(")");
            needNumber = true;
        }
        // Comes last, because the SAN text and the variation both need the position before the
        // move.
        board.doMove(move);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pgn-corpus GAMES SEED OUTPUT\n");
        return 2;
    }
    const long games = std::strtol(argv[1], nullptr, 10);
    Random random(std::strtoull(argv[2], nullptr, 10));
    Board::initialize();
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "pgn-corpus: cannot write %s\n", argv[3]);
        return 1;
    }
    const char *const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    QByteArray out;
    for (long game = 1; game <= games; ++game) {
        // Drawn before the moves, so it says nothing about how the game ends; the same text goes
        // into the tag and after the last move.
        const char *result = results[pick(random, 4)];
        // The integer division groups the games: 1 to 99 are "Corpus 0", 100 to 199 are "Corpus
        // 1".
        out += "[Event \"Corpus " + QByteArray::number(static_cast<qlonglong>(game / 100)) + "\"]\n";
        out += "[Site \"Nowhere\"]\n";
        out += "[Date \"20" + QByteArray::number(10 + pick(random, 15)) + '.'
            + QByteArray::number(1 + pick(random, 12)).rightJustified(2, '0') + ".??\"]\n";
        out += "[Round \"" + QByteArray::number(1 + pick(random, 9)) + "\"]\n";
        out += "[White \"Player " + QByteArray::number(pick(random, 5000)) + "\"]\n";
        out += "[Black \"Player " + QByteArray::number(pick(random, 5000)) + "\"]\n";
        out += QByteArray("[Result \"") + result + "\"]\n";
        out += "[WhiteElo \"" + QByteArray::number(1800 + pick(random, 1000)) + "\"]\n";
        out += "[BlackElo \"" + QByteArray::number(1800 + pick(random, 1000)) + "\"]\n\n";
        // A new writer for each game starts at column 0, which matches the blank line that ends
        // the tags.
        Writer writer(out);
        if (pick(random, 10) == 0)
            writer.word("{Annotated by the corpus writer.}");
        Board board;
        board.fromFen(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        writeLine(writer, board, 0, 20 + pick(random, 100), 0, pick(random, 3) == 0, random);
        writer.word(result);
        writer.endLine();
        out += '\n';
        // Checked only between games, so memory stays near 4 MiB however many games are asked for;
        // the write after the loop takes what is left.
        if (out.size() > (1 << 22)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    return file.error() == QFile::NoError ? 0 : 1;
}
