#include "formatpgn.h"

#include <board.h>
#include <game.h>
#include <nagset.h>
#include <pgnstandard.h>
#include <taglist.h>

#include <QRegularExpression>

const QString &FormatPgn::variantTag()
{
    static const QString name = QStringLiteral("Variant");
    return name;
}

FormatPgn::FormatPgn(QObject *parent)
    : Format(parent)
{
    setMaxLineLength(80);
}

std::unique_ptr<Format> FormatPgn::gameWriter() const
{
    auto writer = std::make_unique<FormatPgn>();
    writer->setMaxLineLength(maxLineLength());
    writer->m_plyCountWritten = m_plyCountWritten;
    return writer;
}

void FormatPgn::appendKeyValue(QString &text, QStringView key, QStringView value)
{
    text += QLatin1Char('[');
    text += key;
    text += QLatin1StringView(" \"");
    appendTagValue(text, value);
    text += QLatin1StringView("\"]\n");
}

void FormatPgn::appendTagValue(QString &text, QStringView value)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            text += QLatin1Char('\\');
        // A line break would end the tag line; the tag stays one line.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            text += QLatin1Char(' ');
        else
            text += c;
    }
}

QString FormatPgn::pgnResult(const QString &result)
{
    if (result == QLatin1String("1-0") || result == QLatin1String("0-1") || result == QLatin1String("*"))
        return result;
    // Every text that reads as a draw ("½-½", "½") is written in the standard's form.
    if (result.startsWith(QChar(0xbd)) || result == QLatin1String("1/2-1/2"))
        return QStringLiteral("1/2-1/2");
    return QStringLiteral("*");
}

// Every comment, commands alone included: other readers do not know which comments show text.
bool FormatPgn::interruptsMoves(const QString &comment) const
{
    return !comment.isEmpty();
}

// A Zerez960 position whose kings and castling rooks all stand on their standard squares
// castles as in standard chess: its FEN gets the standard letters in place of rook files.
// False when the position needs Zerez960 castling.
bool FormatPgn::standardCastling(QString *fen)
{
    Board board;
    if (!board.fromFen(*fen) || !board.zerez960)
        return true;
    QString letters;
    for (const Color color : {White, Black}) {
        const int rank = color == White ? 0 : 56;
        const unsigned char kingSide = color == White ? Board::WhiteKingSide : Board::BlackKingSide;
        const unsigned char queenSide = color == White ? Board::WhiteQueenSide : Board::BlackQueenSide;
        if (!(board.castling & (kingSide | queenSide)))
            continue;
        if (board.kingOrigin[color] != rank + 4)
            return false;
        if (board.castling & kingSide) {
            if (board.kingRookOrigin[color] != rank + 7)
                return false;
            letters += color == White ? QLatin1Char('K') : QLatin1Char('k');
        }
        if (board.castling & queenSide) {
            if (board.queenRookOrigin[color] != rank)
                return false;
            letters += color == White ? QLatin1Char('Q') : QLatin1Char('q');
        }
    }
    QStringList fields = fen->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 3)
        return true;
    fields[2] = letters.isEmpty() ? QStringLiteral("-") : letters;
    *fen = fields.join(QLatin1Char(' '));
    return true;
}

QString FormatPgn::formatHeader(const TagList &tags) const
{
    static const QStringList names = PgnStandard::tagNames();
    const QList<QString> values = tags.tagValues();
    // One buffer for every game: the header returned is appended and dropped before the next.
    QString &header = m_header;
    header.resize(0);
    bool fenWritten = false;
    for (int t = TagEvent; t <= TagDeleted; ++t) {
        QString value = values.value(t);
        if (t <= TagResult) {
            if (value.isEmpty() && t != TagResult)
                value = PgnStandard::emptyValue(Tag(t));
        } else if (value.isEmpty() || (t == TagPlyCount && !m_plyCountWritten)) {
            continue;
        }
        if (t == TagResult)
            value = pgnResult(value);
        if (t == TagFEN) {
            // The variant stands before the position it explains. Other readers know the
            // castling of a Zerez960 position by this protocol word.
            QString variant = tags.value(variantTag(), QString());
            if (!standardCastling(&value) && variant.isEmpty())
                variant = QStringLiteral("Chess960");
            if (!variant.isEmpty())
                appendKeyValue(header, variantTag(), variant);
            fenWritten = true;
        }
        appendKeyValue(header, names.value(t), value);
        if (t == TagFEN)
            header += QStringLiteral("[SetUp \"1\"]\n");
    }
    for (const QString &name : tags.extraTags()) {
        if (!(fenWritten && name == variantTag()))
            appendKeyValue(header, name, tags.value(name, QString()));
    }
    header += QLatin1Char('\n');
    return header;
}

QString FormatPgn::formatVariationStart(int, int) const
{
    return QStringLiteral(" (");
}

QString FormatPgn::formatVariationEnd(int) const
{
    return QStringLiteral(" ) ");
}

QString FormatPgn::formatNags(const NagSet &nags, bool) const
{
    return nags.toPgn();
}

QString FormatPgn::formatComment(const QString &comment, unsigned short, int, const QString &)
{
    static const QRegularExpression lineBreaks(QStringLiteral(" *\n+"));
    QString text = comment;
    text.remove(QLatin1Char('\r'));
    if (text.contains(QLatin1Char('}'))) {
        // A closing brace would end a brace comment early (an opening one is plain text
        // there). A rest-of-line comment keeps every character; it cannot hold a line
        // break, so a comment with both keeps its closing braces as parentheses, as the
        // comment editor stores them.
        if (!text.contains(QLatin1Char('\n')))
            return QStringLiteral(" ;%1\n").arg(text.trimmed());
        text.replace(QLatin1Char('}'), QLatin1Char(')'));
    }
    // Most comments are one line: the expression runs only where it can match.
    if (text.contains(QLatin1Char('\n')))
        text.replace(lineBreaks, QStringLiteral("\n\n"));
    // One buffer for every comment: the text returned is appended and dropped before the next.
    m_comment.resize(0);
    m_comment += QLatin1StringView(" {");
    m_comment += text;
    m_comment += QLatin1StringView("} ");
    return m_comment;
}

bool FormatPgn::isVerbatim(const QString &formatted) const
{
    return formatted.startsWith(QLatin1String(" ;"));
}

QString FormatPgn::formatResult(const QString &result) const
{
    return QStringLiteral(" %1\n\n").arg(pgnResult(result));
}
