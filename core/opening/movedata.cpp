/*
 * Turns the text lines of a book reply into rows of move statistics and picks a book move from
 * them by weighted chance. A line is split into fields, its move is checked against the board, and
 * the counts, ratings and playability are read with fallbacks for bad numbers. A list collects the
 * rows that parsed; adjustPlayability() then scales their playability to a sum of 100, deducing it
 * from the results if no row brought one. The random choices only read the rows, so any adjustment
 * has to come before them.
 */
#include "movedata.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace {

// The number after a field's first "=" (up to a second one); 0 when it is none or does not fit.
int keyedNumber(const QString &field)
{
    bool ok = false;
    const int value = field.section(QLatin1Char('='), 1, 1).toInt(&ok);
    return ok ? value : 0;
}

// "play=34.5%": the number after the first "=" up to the following "%".
double playabilityField(const QString &field)
{
    // Without a "=" the search gives -1, so reading starts at the first character; without a "%"
    // it runs to the end.
    const qsizetype start = field.indexOf(QLatin1Char('=')) + 1;
    const qsizetype end = field.indexOf(QLatin1Char('%'), start);
    const double value = field.mid(start, end < 0 ? -1 : end - start).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

int saturated(qint64 value)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

// "+50=40-30": each sign names the slot of the number that follows it; the first slot is unknown.
void readResults(const QString &field, MoveData &row)
{
    Result slot = ResultUnknown;
    qint64 number = 0;
    // A number is stored when the next sign arrives, so the added "!" stores the last one. In
    // "+50=40-30" the "=" stores 50 as White's wins, the "-" stores 40 draws and the "!" stores 30
    // for Black.
    const QString text = field + QLatin1Char('!');
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Capping at each digit keeps the next multiplication by ten well inside 64 bits,
            // however long the number is.
            number = qMin(number * 10 + (c.unicode() - '0'), qint64(std::numeric_limits<int>::max()));
            continue;
        }
        row.setResult(slot, int(number));
        number = 0;
        switch (c.unicode()) {
        case '+':
            slot = WhiteWins;
            break;
        case '=':
            slot = Draw;
            break;
        case '-':
            slot = BlackWins;
            break;
        case '*':
            slot = ResultUnknown;
            break;
        default:
            break;
        }
    }
}

// A uniform pick below a total, from one 32-bit draw.
double threshold(double total, QRandomGenerator &generator)
{
    // The quotient stays below 1, so a total of 3 gives 0, 1 or 2 and never 3.
    return std::floor(total * double(generator.generate()) / 4294967296.0);
}

} // namespace

MoveData::MoveData(Move move)
    : m_move(move)
{ }

bool MoveData::isNovelty() const
{
    return m_move.isLegal() && !m_move.isNullMove() && games() == 0;
}

bool MoveData::isGood() const
{
    return !m_moveText.contains(QLatin1Char('?')) || m_moveText.endsWith(QLatin1String("!?"));
}

int MoveData::nagValue() const
{
    if (m_moveText.size() < 3)
        return 0;
    int value = 0;
    for (qsizetype i = 2; i < m_moveText.size(); ++i) {
        if (m_moveText.at(i) == QLatin1Char('!'))
            value += 1;
        else if (m_moveText.at(i) == QLatin1Char('?'))
            value -= value > 0 ? 2 : 3;
    }
    return value;
}

void MoveData::deducePlayability(Color sideToMove)
{
    // A playability the row already has is kept, and a move marked with "?" gets none.
    if (m_playability > 0.01 || m_moveText.contains(QLatin1Char('?')))
        return;
    // The percentage is White's, so it is turned round for Black. The bases make 55 percent the
    // even point for both sides: 0.55 + 0.45 and 0.45 + 0.55 both give a weight of 1 per game. The
    // tenth power makes the weight fall fast: at 50 percent White's is about 0.6.
    double p = percentage() / 100.0;
    double base = 0.45;
    if (sideToMove == Black) {
        p = 1.0 - p;
        base += 0.1;
    }
    m_playability = std::pow(p + base, 10) * games();
    if (m_moveText.endsWith(QLatin1Char('!')))
        m_playability *= 2;
}

QString MoveData::results() const
{
    return QStringLiteral("%1 %2 %3 %4 ")
        .arg(m_results[ResultUnknown])
        .arg(m_results[WhiteWins])
        .arg(m_results[Draw])
        .arg(m_results[BlackWins]);
}

QString MoveData::scoreText() const
{
    return m_results.text();
}

QString MoveData::scoreText(const QString &label, Result r) const
{
    return m_results.text(label, r);
}

bool MoveData::parse(const QString &line, const Board &board)
{
    // Ten fields make a full row and three a novelty. The percentage, the "games=" field and the
    // "v" are passed over, as the counts in the fourth field already give the first two.
    const QStringList fields = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != 10 && fields.size() != 3)
        return false;
    if (!parseMove(fields.at(0), board))
        return false;
    if (fields.size() == 3) {
        if (fields.at(1) != QLatin1String("novelty"))
            return false;
        m_playability = playabilityField(fields.at(2));
        return true;
    }
    readResults(fields.at(3), *this);
    m_lastYear = keyedNumber(fields.at(4));
    const int whiteRating = keyedNumber(fields.at(5));
    const int blackRating = fields.at(7).toInt();
    const int performance = keyedNumber(fields.at(8));
    if (board.sideToMove() == White) {
        m_averageRating = whiteRating;
        m_ratingPerformance = performance;
    } else {
        // The line tells White's performance; Black's follows from the two averages.
        m_averageRating = blackRating;
        // With averages of 2400 and 2300 and a White performance of 2450, Black's is 2250. The sum
        // is made in 64 bits because each number may be as large as an int.
        m_ratingPerformance = saturated(qint64(whiteRating) + blackRating - performance);
    }
    m_playability = playabilityField(fields.at(9));
    return true;
}

bool MoveData::parseMove(const QString &text, const Board &board)
{
    const Move coordinates = Move::fromAlgebraic(text);
    if (!coordinates.isLegal())
        return false;
    // The text gives only squares; the board supplies the real move and rejects one that is not
    // legal here.
    Move move = board.createMove(coordinates.from(), coordinates.to());
    if (!move.isLegal())
        return false;
    if (move.isPromotion() && coordinates.isPromotion())
        move.setPromotionPiece(coordinates.promotedPiece());
    // Only an upper-case letter is a promotion piece; anything else starts the annotation.
    qsizetype suffix = 4;
    // "e7e8Q!" leaves "!" as the annotation, and "e2e4!?" leaves "!?".
    if (text.size() > 4 && QStringLiteral("QRBNP").contains(text.at(4)))
        suffix = 5;
    m_move = move;
    m_moveText = board.moveToFullSan(move) + text.mid(suffix);
    return true;
}

bool MoveData::operator<(const MoveData &other) const
{
    if (games() != other.games())
        return games() < other.games();
    // The move breaks ties, so rows with equally many games still have a fixed order.
    return m_move < other.m_move;
}

bool MoveData::compareMove(const MoveData &a, const MoveData &b)
{
    return a.nagValue() < b.nagValue();
}

bool MoveData::comparePercentage(const MoveData &a, const MoveData &b)
{
    return a.percentage() < b.percentage();
}

bool MoveData::compareRating(const MoveData &a, const MoveData &b)
{
    return a.averageRating() < b.averageRating();
}

bool MoveData::compareRatingGain(const MoveData &a, const MoveData &b)
{
    return a.ratingGain() < b.ratingGain();
}

bool MoveData::compareYear(const MoveData &a, const MoveData &b)
{
    return a.lastYear() < b.lastYear();
}

bool MoveData::comparePlayability(const MoveData &a, const MoveData &b)
{
    return a.playability() < b.playability();
}

// Lines that fail are dropped, so a row's index need not be the index of its line.
MoveDataList MoveDataList::fromReplyLines(const QStringList &lines, const Board &board)
{
    MoveDataList rows;
    rows.reserve(lines.size());
    for (const QString &line : lines) {
        MoveData row;
        if (row.parse(line, board))
            rows.append(row);
    }
    return rows;
}

int MoveDataList::totalGames() const
{
    int total = 0;
    for (const MoveData &row : *this)
        total += row.games();
    return total;
}

double MoveDataList::totalPlayability() const
{
    double total = 0.0;
    for (const MoveData &row : *this)
        total += row.playability();
    return total;
}

Move MoveDataList::randomMove() const
{
    return randomMove(*QRandomGenerator::global());
}

Move MoveDataList::randomMove(QRandomGenerator &generator) const
{
    double total = 0.0;
    for (const MoveData &row : *this)
        if (row.isGood())
            total += row.games();
    if (total <= 0.0)
        return Move();
    // With good rows of 1 and 3 games the limit is 0 to 3: 0 picks the first row, 1 to 3 the
    // second.
    const double limit = threshold(total, generator);
    double sum = 0.0;
    for (const MoveData &row : *this) {
        if (!row.isGood())
            continue;
        sum += row.games();
        // Strictly above: with "at least" a row could never be drawn after a one-game row.
        if (sum > limit)
            return row.move();
    }
    return Move();
}

Move MoveDataList::randomPlayable() const
{
    return randomPlayable(*QRandomGenerator::global());
}

Move MoveDataList::randomPlayable(QRandomGenerator &generator) const
{
    // Counts in whole hundredths, cut off the same way in both loops so that the sums agree: 34.5
    // weighs 3450, and a row below 0.01 weighs nothing.
    double total = 0.0;
    for (const MoveData &row : *this)
        total = std::trunc(total + row.playability() * 100.0);
    // Written as a negation so that a total that is not a number also ends here.
    if (!(total > 0.0))
        return Move();
    const double limit = threshold(total, generator);
    double sum = 0.0;
    for (const MoveData &row : *this) {
        sum += std::trunc(row.playability() * 100.0);
        if (row.playability() > 0.0 && sum > limit)
            return row.move();
    }
    return Move();
}

void MoveDataList::adjustPlayability(Color sideToMove)
{
    double sum = totalPlayability();
    // Deduces only if no row has a playability; a single given value keeps the others at what they
    // are.
    if (sum == 0.0) {
        for (MoveData &row : *this)
            row.deducePlayability(sideToMove);
        sum = totalPlayability();
        // The share is taken of the summed playability, not of the games. The sum is made anew
        // afterwards so that the remaining rows still scale to 100.
        if (sum > 0.1) {
            // Moves played in under 0.12 percent of the games are not to be played.
            for (MoveData &row : *this)
                if (row.playability() * 100.0 / sum < 0.12)
                    row.setPlayability(0.0);
            sum = totalPlayability();
        }
    }
    // A sum this small is left unscaled, which also avoids dividing by zero. Otherwise 30 and 20
    // become 60 and 40.
    if (sum < 0.1 || sum == 100.0)
        return;
    for (MoveData &row : *this)
        row.setPlayability(row.playability() * 100.0 / sum);
}

void MoveDataList::updateMoveNumber(int moveNumber)
{
    for (MoveData &row : *this) {
        const QString text = row.moveText();
        // Only the text up to the first dot is replaced: for move 12, "1.e4" becomes "12.e4" and
        // "1...e5" becomes "12...e5". Text without a dot is kept whole behind the new number.
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        row.setMoveText(QString::number(moveNumber) + QLatin1Char('.') + text.mid(dot + 1));
    }
}
