// The moves of an analysis line as plain text and as HTML links in the user's notation, and the
// small layout language the panels use. Apart from the rest of the text forms (analysistext.cpp):
// the notation comes with the writers of the formats library, which programs without a display
// leave out.
#include "analysis.h"

#include "formathtml.h"

const QString Analysis::PlainFormat = QStringLiteral("%a %m");
const QString Analysis::StandardFormat = QStringLiteral("%l %m");
const QString Analysis::DetailedFormat = QStringLiteral("<span title=\"%s\">%t</span> %h %m");

namespace {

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
        if (board.sideToMove() == White)
            number = QStringLiteral("%1.").arg(board.moveNumber);
        else if (first)
            number = QStringLiteral("%1...").arg(board.moveNumber);
        write(++index, number, board.moveToSan(move));
        board.doMove(move);
        first = false;
    }
}

} // namespace

QString Analysis::formattedMoves(const Board &board, int number) const
{
    const FormatHtml html;
    QString text;
    walkMoves(m_moves, board, [&](int index, const QString &moveNumber, const QString &san) {
        text += QStringLiteral("<a href='pv:%1.%2'>%3</a> ")
                    .arg(QString::number(number), QString::number(index),
                        moveNumber + html.formatSingleMove(san));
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

QString Analysis::format(const Board &board, const QString &layout, int number)
{
    QString text;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QChar c = layout.at(i);
        if (c != QLatin1Char('%') || i + 1 == layout.size()) {
            text += c;
            continue;
        }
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
            text += QStringLiteral("<a href=\"history:%1\">%2</a>")
                        .arg(QString::number(number), evaluationHtml(number));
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
    m_formattedText = text;
    return text;
}
