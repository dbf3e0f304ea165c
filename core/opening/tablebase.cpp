/*
 * Reads the server's move lines for one position into scored entries and words them for display.
 * The position must be set before lines are parsed, because both the move and the words Win and
 * Loss are read relative to it. Entries keep the order in which they were parsed, and the verdict
 * relies on the best being first. Scores are held from White's view, so a result needs no
 * position, while the verdict turns it back to the side to move.
 */
#include "tablebase.h"

#include "formathtml.h"

#include <configuration.h>
#include <services.h>

Tablebase::Tablebase(QObject *parent)
    : QObject(parent)
    , m_notation(notation(this))
{ }

FormatHtml *Tablebase::notation(QObject *parent)
{
    // The moves in the piece notation of the notation panel.
    auto *format = new FormatHtml(parent);
    format->setPieceFormat(Services::configuration()->intValue(Configuration::advancedPieceFormat));
    return format;
}

void Tablebase::clear()
{
    m_entries.clear();
    m_position = Board();
}

void Tablebase::configure()
{
    // The old writer is a child of this object and would live as long as it if it were not deleted
    // here.
    delete m_notation;
    m_notation = notation(this);
}

bool Tablebase::parseLine(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char(' '));
    const Move move = m_position.parseMove(fields.value(0));
    if (!move.isLegal())
        return false;
    const QString word = fields.value(2);
    const int distance = fields.last().toInt();
    // The word speaks for the side to move: with Black to move, Win and a distance of 12 become
    // -12, a win for Black. Any word other than the three leaves UnknownScore.
    const bool whiteToMove = m_position.sideToMove() == White;
    int score = UnknownScore;
    if (word == QLatin1String("Draw"))
        score = 0;
    else if (word == QLatin1String("Win"))
        score = whiteToMove ? distance : -distance;
    else if (word == QLatin1String("Loss"))
        score = whiteToMove ? -distance : distance;
    m_entries.append({move, score});
    return true;
}

int Tablebase::score(int i) const
{
    return i >= 0 && i < m_entries.size() ? m_entries.at(i).score : 0;
}

// Needs a valid index, unlike score() and move(), which answer 0 and an empty move outside the
// list.
Result Tablebase::result(int i) const
{
    const int s = m_entries.at(i).score;
    if (s == UnknownScore)
        return ResultUnknown;
    return s == 0 ? Draw : s < 0 ? BlackWins : WhiteWins;
}

Result Tablebase::bestResult() const
{
    return m_entries.isEmpty() ? ResultUnknown : result(0);
}

Move Tablebase::move(int i) const
{
    if (i < 0 || i >= m_entries.size() || !m_position.isMoveValid(m_entries.at(i).move))
        return Move();
    return m_entries.at(i).move;
}

QString Tablebase::moveEvaluation(int i) const
{
    switch (result(i)) {
    case WhiteWins:
        //: %n is a number of moves
        return tr("White wins in %n moves", "", score(i));
    case BlackWins:
        //: %n is a number of moves
        return tr("Black wins in %n moves", "", -score(i));
    case Draw:
        return tr("Draw");
    default:
        return tr("Unknown result");
    }
}

QString Tablebase::moveLink(int i, San san) const
{
    const Move m = move(i);
    const QString text = san == PlainSan ? m_position.moveToSan(m) : m_position.moveToFullSan(m);
    return QStringLiteral("<a href=\"egtb:%1\">%2</a>").arg(m.toAlgebraic(), m_notation->formatSingleMove(text));
}

QString Tablebase::sanMoves(int first, int count) const
{
    QStringList links;
    for (int i = first; i < first + count; ++i)
        links.append(moveLink(i, i == first ? NumberedSan : PlainSan));
    return links.join(QStringLiteral(", "));
}

bool Tablebase::isWinForSideToMove(Result result) const
{
    return result == (m_position.sideToMove() == White ? WhiteWins : BlackWins);
}

QString Tablebase::evaluation() const
{
    const int count = moveCount();
    if (count == 0)
        return QString();
    const Result first = result(0);
    // Counts the moves at the front that share the best result; with the best first, these are all
    // the moves that reach it.
    int same = 1;
    while (same < count && result(same) == first)
        ++same;
    const bool wins = isWinForSideToMove(first);
    const QString side = m_position.sideToMove() == White ? tr("White") : tr("Black");
    // Tested before the count of one, so that a single legal move reads as "any move" and not as a
    // choice.
    if (same == count) {
        if (first == WhiteWins)
            return tr("White wins after any move");
        if (first == BlackWins)
            return tr("Black wins after any move");
        return tr("Draw after any move");
    }
    if (same == 1) {
        const QString link = moveLink(0, NumberedSan);
        return wins ? tr("%1 wins after %2").arg(side, link) : tr("Draw after %1").arg(link);
    }
    if (same <= 3) {
        const QString list = sanMoves(0, same - 1);
        const QString last = moveLink(same - 1, NumberedSan);
        return wins ? tr("%1 wins after %2 and %3").arg(side, list, last) : tr("Draw after %1 and %2").arg(list, last);
    }
    // Reached only with four or more equal moves: 5 of 6 name the sixth as the exception, while 3
    // of 4 were already listed above.
    if (same == count - 1) {
        const QString exception = moveLink(same, NumberedSan);
        return wins ? tr("%1 wins after any move except %2").arg(side, exception)
                    : tr("Draw after any move except %1").arg(exception);
    }
    // Six equal moves out of ten give two links and "4 other moves".
    const QString list = sanMoves(0, 2);
    const QString others = QString::number(same - 2);
    return wins ? tr("%1 wins after %2 and %3 other moves").arg(side, list, others)
                : tr("Draw after %1 and %2 other moves").arg(list, others);
}
