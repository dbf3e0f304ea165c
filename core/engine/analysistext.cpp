// The text forms of an analysis line: the evaluation, the search figures, the moves as plain text
// and as HTML links, comments for games, and the small layout language the panels use.
#include "analysis.h"

#include "formathtml.h"
#include "text.h"

const QString Analysis::PlainFormat = QStringLiteral("%a %m");
// In the layouts, %l links the evaluation by the line's own index, while %h and %a use the number
// passed to format.
const QString Analysis::StandardFormat = QStringLiteral("%l %m");
const QString Analysis::DetailedFormat = QStringLiteral("<span title=\"%s\">%t</span> %h %m");

namespace {

// NoSymbol falls to the default and adds nothing to the evaluation.
QString symbolText(Analysis::Symbol symbol)
{
    switch (symbol) {
    case Analysis::SameMoveBetter:
        return QStringLiteral("\u2197");
    case Analysis::SameMoveWorse:
        return QStringLiteral("\u2198");
    case Analysis::NewBestMove:
        return QStringLiteral("\u2191");
    case Analysis::FallenMove:
        return QStringLiteral("\u2193");
    default:
        return QString();
    }
}

// The moves of a line with their numbers, each handed to `write` with its 1-based index. The walk
// stops at the first move that cannot be played, so a damaged line never corrupts the copy.
template<class Write>
void walkMoves(const MoveList &moves, Board board, Write write)
{
    bool first = true;
    int index = 0;
    for (const Move move : moves) {
        if (move.moveIsZero() || !board.isMoveValid(move))
            break;
        QString number;
        // White's moves carry a number, Black's only at the start of the line: "12...Nf6 13.Nf3
        // d5".
        if (board.sideToMove() == White)
            number = QStringLiteral("%1.").arg(board.moveNumber);
        else if (first)
            number = QStringLiteral("%1...").arg(board.moveNumber);
        // The notation describes the move from the position before it, so it is made before the
        // move is played. The board is a copy, and the caller's position does not change.
        write(++index, number, board.moveToSan(move));
        board.doMove(move);
        first = false;
    }
}

} // namespace

// Centipawns become pawns with two decimals: 35 gives "+0.35", -120 gives "-1.20" and 0 gives
// "0.00" without a plus. A mate shows its signed count, such as "#-3".
QString Analysis::evaluationText() const
{
    if (isEmpty())
        return {};
    if (isMate())
        return QStringLiteral("#%1").arg(m_mate);
    const QString pawns = QString::number(m_evaluation / 100.0, 'f', 2);
    return m_evaluation > 0 ? QStringLiteral("+") + pawns : pawns;
}

QString Analysis::evaluationHtml(int number) const
{
    if (isEmpty())
        return QStringLiteral("<i>%1</i>").arg(tr("No analysis"));
    // For a mate the sign of the mate count picks the colour, otherwise that of the evaluation;
    // zero counts as white.
    const int sign = isMate() ? m_mate : m_evaluation;
    const QString colour = sign < 0 ? QStringLiteral("class=\"black\"") : QStringLiteral("class=\"white\"");
    // All parts go into one arg call, which fills the markers in a single pass, so a percent sign
    // inside an inserted text is not taken for a marker.
    return QStringLiteral("<a href=\"pv:%1.999\" %2><b>%3/%4%5</b></a>")
        .arg(QString::number(number), colour, evaluationText(), QString::number(m_depth), symbolText(m_symbol));
}

QString Analysis::formattedTimeElapsed() const
{
    // Fractions of a second are cut off. 75000 ms gives "1:15" and 3725000 ms gives "1:02:05":
    // minutes are padded only when hours precede them.
    const int seconds = m_timeElapsed / 1000;
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Analysis::nodeStatistics() const
{
    //: Total number positions analyzed and positions per second
    return tr("%1 nodes (%2 nps)").arg(Text::prefixNumber(m_nodes), Text::prefixNumber(m_nodesPerSecond));
}

QString Analysis::statistics() const
{
    if (m_depth == 0)
        return {};
    // With 12 seconds, depth 20, selective depth 31 and move 3 of 35, the text starts "0:12/20-31,
    // 3/35". The move count needs both of its figures, and parts that are zero or empty are left
    // out along with their separators.
    QString text = formattedTimeElapsed() + QStringLiteral("/%1").arg(m_depth);
    if (m_selectiveDepth != 0)
        text += QStringLiteral("-%1").arg(m_selectiveDepth);
    if (m_currentMoveNumber != 0 && m_legalMoves != 0)
        text += QStringLiteral(", %1/%2").arg(m_currentMoveNumber).arg(m_legalMoves);
    if (!m_currentMoveText.isEmpty())
        text += QStringLiteral(": ") + m_currentMoveText;
    text += QStringLiteral(", ") + nodeStatistics();
    if (m_tablebaseHits != 0) {
        //: Tablebase hits from engine
        text += QStringLiteral(", ") + tr("%1 tbhits").arg(Text::prefixNumber(m_tablebaseHits));
    }
    return text;
}

QString Analysis::wdlScore() const
{
    if (!hasWdl())
        return {};
    // The two arrays run in parallel and fix the order of the output, whatever the numeric values
    // of Result are.
    const Result results[3] = {WhiteWins, Draw, BlackWins};
    const char signs[3] = {'+', '=', '-'};
    QString text;
    for (int i = 0; i < 3; ++i) {
        const int figure = m_wdl[results[i]];
        // The figures are tenths of a percent: 455, 400 and 145 give "45.5%+ 40.0%= 14.5%-".
        text += QStringLiteral("%1.%2%%3").arg(figure / 10).arg(figure % 10).arg(QLatin1Char(signs[i]));
        if (i < 2)
            text += QLatin1Char(' ');
    }
    return text;
}

QString Analysis::formattedMoves(const Board &board, int number) const
{
    const FormatHtml html;
    QString text;
    walkMoves(m_moves, board, [&](int index, const QString &moveNumber, const QString &san) {
        text += QStringLiteral("<a href='pv:%1.%2'>%3</a> ")
                    .arg(QString::number(number), QString::number(index), moveNumber + html.formatSingleMove(san));
    });
    return text.trimmed();
}

QString Analysis::plainMoves(const Board &board) const
{
    QString text;
    walkMoves(m_moves, board, [&](int, const QString &moveNumber, const QString &san) {
        text += moveNumber + san + QLatin1Char(' ');
    });
    return text.trimmed();
}

// With the label "X", an evaluation of 35 at depth 20 gives "X: +0.35/20", and the timed form
// after 12 seconds "X (0:12): +0.35/20".
QString Analysis::comment(const QString &label, CommentFormat form) const
{
    switch (form) {
    case ShortComment:
        return QStringLiteral("%1: %2/%3").arg(label, evaluationText(), QString::number(m_depth));
    case TimedComment:
        return QStringLiteral("%1 (%2): %3/%4")
            .arg(label, formattedTimeElapsed(), evaluationText(), QString::number(m_depth));
    }
    return {};
}

QString Analysis::format(const Board &board, const QString &layout, int number)
{
    QString text;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QChar c = layout.at(i);
        // A percent sign at the very end has no code after it and is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 == layout.size()) {
            text += c;
            continue;
        }
        // The increment consumes the code letter, so the loop goes on behind it: "%e/%d" gives
        // "+0.35/20" for an evaluation of 35 at depth 20.
        switch (layout.at(++i).unicode()) {
        case '%':
            text += QLatin1Char('%');
            break;
        case 'd':
            text += QString::number(m_depth);
            break;
        case 'D':
            text += m_selectiveDepth != 0 ? QStringLiteral("%1(%2)").arg(m_depth).arg(m_selectiveDepth)
                                          : QString::number(m_depth);
            break;
        case 'e':
            text += evaluationText();
            break;
        case 'a':
            text += evaluationHtml(number);
            break;
        case 'h':
            text += QStringLiteral("<a href=\"history:%1\">%2</a>").arg(QString::number(number), evaluationHtml(number));
            break;
        case 'l':
            text += QStringLiteral("<a href=\"analysis:%1\">%2</a>")
                        .arg(QString::number(m_lineIndex), evaluationHtml(number));
            break;
        case 'm':
            text += formattedMoves(board, number);
            break;
        case 'M':
            text += plainMoves(board);
            break;
        case 'p':
            // Adds nothing when the line is empty or its first move is not valid on this board.
            if (!m_moves.isEmpty() && board.isMoveValid(m_moves.constFirst()))
                text += board.moveToFullSan(m_moves.constFirst());
            break;
        case 's':
            text += statistics();
            break;
        case 't':
            text += formattedTimeElapsed();
            break;
        case 'w':
            text += wdlScore();
            break;
        default:
            // An unknown code is dropped with its percent sign.
            break;
        }
    }
    // The result is also stored in the line, which is why this method is not const and each call
    // replaces the text of the one before.
    m_formattedText = text;
    return text;
}
