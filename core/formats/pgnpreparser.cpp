/*
 * Rewrites pasted text in m_text, one pass after another, until tags and PGN move text can be
 * joined in m_parsed. The early passes make the text uniform, then splitHeader takes off what
 * stands before the moves, to be searched for names, date and place. The last pass reads the rest
 * word by word and keeps a stack of move numbers, whose top tells whether a number continues the
 * line, opens a variation or closes some. Passes rely on the forms left by those before them, so
 * their order is part of the logic.
 */
#include "pgnpreparser.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

namespace {

using RE = QRegularExpression;

// Patterns used on every call are compiled once, on first use (thread-safe statics).
#define CACHED(name, pattern) static const QRegularExpression name(QStringLiteral(pattern))

} // namespace

// Compares half-moves: 12 black follows 12 white, and 13 white follows 12 black. Two moves of the
// same colour are never neighbours.
bool PgnPreparser::MoveNumber::isNextTo(const MoveNumber &other) const
{
    if (black == other.black)
        return false;
    return black ? number == other.number : number == other.number + 1;
}

// Within one number White's move comes first: 12 white, 12 black, 13 white.
bool PgnPreparser::MoveNumber::operator<(const MoveNumber &other) const
{
    return number < other.number || (number == other.number && !black && other.black);
}

PgnPreparser::PgnPreparser(const QString &input)
{
    parse(input);
}

void PgnPreparser::parse(const QString &input)
{
    m_text = input;
    m_parsed.clear();
    m_headerSource.clear();
    m_header.clear();
    removeHtmlTags();
    // Comes before the white space pass, which would turn "(12)" into "( 12)" and hide it from the
    // pattern for short numbers.
    normalizePunctuation();
    normalizeWhiteSpace();
    splitHeader();
    parseHeader();
    // NAGs wait until the header has left m_text, so that a "?" there stays as written. They go
    // before the figurines, because in "12♘f3" an N already put in would be read as the novelty
    // sign after a digit.
    replaceNags();
    replaceFigurines();
    normalizeBrackets();
    parseMoves();
    m_parsed = m_header + m_text;
}

// Inverted greediness makes ".*" stop at the first possible end: "<.*>" takes both tags out of
// "<b>Nf3</b>" and leaves the move. A space replaces each match, so that the words around it stay
// apart.
void PgnPreparser::removePattern(const QString &pattern)
{
    const RE expression(pattern, RE::CaseInsensitiveOption | RE::InvertedGreedinessOption);
    m_text.replace(expression, QStringLiteral(" "));
}

void PgnPreparser::removeHtmlTags()
{
    if (!m_text.contains(QLatin1Char('<')))
        return;
    removePattern(QStringLiteral("^.*<body>"));
    // Scripts and styles go together with their contents. The general pattern below would take
    // only their tags and leave the text between them among the moves.
    removePattern(QStringLiteral("<script>.*</script>"));
    removePattern(QStringLiteral("<style>.*</style>"));
    removePattern(QStringLiteral("<.*>"));
}

void PgnPreparser::normalizePunctuation()
{
    CACHED(nullMoveLine, "\\na1*\\)");
    CACHED(lettersInParentheses, "\\(([A-Za-z ]+)\\)");
    CACHED(lettersInBrackets, "\\[([A-Za-z ]+)\\]");
    CACHED(shortNumber, "[\\[\\(][0-9]{1,3}[\\)\\]]");
    CACHED(digitsInParentheses, "\\(([0-9]*)\\)");
    CACHED(digitsInBrackets, "\\[([0-9]*)\\]");
    CACHED(lineLabel, "\\n[a-g][0-9]*\\)");
    m_text.replace(QStringLiteral("½-½"), QStringLiteral("1/2-1/2"));
    m_text.replace(QChar(0x2013), QLatin1Char('-'));
    // Has to precede the removal of line labels, whose pattern also matches "a)" and "a1)" at the
    // start of a line.
    m_text.replace(nullMoveLine, QStringLiteral(" --\n"));
    m_text.replace(lettersInParentheses, QStringLiteral("\\1"));
    m_text.replace(lettersInBrackets, QStringLiteral("\\1"));
    // Bracketed numbers of one to three digits vanish here, so the two replacements that follow
    // unwrap only longer ones: "(12)" is dropped, "(2700)" becomes "2700".
    m_text.remove(shortNumber);
    m_text.replace(digitsInParentheses, QStringLiteral("\\1"));
    m_text.replace(digitsInBrackets, QStringLiteral("\\1"));
    m_text.remove(lineLabel);
}

void PgnPreparser::normalizeWhiteSpace()
{
    CACHED(numberAndDots, "([0-9]+)(\\.+)[\\t\\n ]+");
    CACHED(parenthesisBeforeDigits, "\\(([0-9]+)");
    CACHED(parenthesisBeforeOther, "\\(\\s+([^0-9])");
    m_text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // parseMoves splits at white space and knows a brace only as a word of its own.
    m_text.replace(QLatin1Char('{'), QStringLiteral(" { "));
    m_text.replace(QLatin1Char('}'), QStringLiteral(" } "));
    m_text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Glues a number to its move, even across a line end: "12. Nf3" becomes "12.Nf3", so that
    // isMove and checkNumber get both in one word.
    m_text.replace(numberAndDots, QStringLiteral("\\1\\2"));
    m_text.replace(parenthesisBeforeDigits, QStringLiteral("( \\1"));
    // A parenthesis before words keeps to them, so only a "(" before a number counts as the
    // start of a variation.
    m_text.replace(parenthesisBeforeOther, QStringLiteral("(\\1"));
}

// Prefers "1." with a pawn or knight move, the only pieces that can open a game. Without one the
// text is cut at the first thing shaped like a move. With neither, the header source stays empty
// and the whole text is treated as moves.
void PgnPreparser::splitHeader()
{
    CACHED(firstMove, "1[.]\\s*N?[a-h][1-8]");
    CACHED(anyMove, "[KQRBN]*x*[a-h][1-8]+");
    QRegularExpressionMatch match = firstMove.match(m_text);
    if (!match.hasMatch())
        match = anyMove.match(m_text);
    if (!match.hasMatch())
        return;
    m_headerSource = m_text.left(match.capturedStart());
    m_text = m_text.mid(match.capturedStart());
}

void PgnPreparser::parseHeader()
{
    CACHED(playerSeparator, "\\s+[-–]\\s+");
    CACHED(date, "(18|19|20)[0-9][0-9]\\.?[0-9]*\\.?[0-9]*");
    CACHED(surnameFirst, "^[A-Z][A-Za-z-]*,\\s*[A-Z][A-Za-z ]*\\.?");
    CACHED(placeAndCountry, "^[A-Z][A-Za-z\\s]*\\s+[A-Z]{3}");
    QMap<QString, QString> tags;
    const QStringList lines = m_headerSource.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The separator needs space on both sides, which keeps a hyphenated surname whole. The
        // first line that has one settles both players.
        const QRegularExpressionMatch separator = playerSeparator.match(line);
        if (separator.hasMatch()) {
            detectPlayer(tags, QStringLiteral("White"), line.left(separator.capturedStart()));
            detectPlayer(tags, QStringLiteral("Black"), line.mid(separator.capturedEnd()).trimmed());
            break;
        }
    }
    for (const QString &line : lines) {
        if (tags.value(QStringLiteral("Date")).isEmpty()) {
            const QRegularExpressionMatch match = date.match(line);
            if (match.hasMatch()) {
                tags[QStringLiteral("Date")] = match.captured();
                continue;
            }
        }
        const QRegularExpressionMatch name = surnameFirst.match(line);
        if (name.hasMatch()) {
            // detectPlayer refuses a colour already named, so the first such line fills White and
            // the next one Black. Once both are set, the line is tried as a place instead.
            if (detectPlayer(tags, QStringLiteral("White"), name.captured())
                || detectPlayer(tags, QStringLiteral("Black"), name.captured()))
                continue;
        }
        if (tags.value(QStringLiteral("Site")).isEmpty()) {
            const QRegularExpressionMatch site = placeAndCountry.match(line);
            if (site.hasMatch())
                tags[QStringLiteral("Site")] = site.captured();
        }
    }
    // Tags come out in the order of the map's keys, Black before White. An empty value, such as an
    // Elo not found, writes no tag.
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        if (!it.value().isEmpty())
            m_header += QStringLiteral("[%1 \"%2\"]\n").arg(it.key(), it.value());
    }
}

// The first name found for a colour is kept. Name and Elo come from the same raw text: "GM Smith
// (ENG, 2700)" gives "Smith" and "2700", since findElo still sees the parenthesis that formatName
// removes. A text that leaves no name keeps the colour free for a later line.
bool PgnPreparser::detectPlayer(QMap<QString, QString> &tags, const QString &colour, const QString &text)
{
    if (!tags.value(colour).isEmpty())
        return false;
    tags[colour] = formatName(text);
    tags[colour + QStringLiteral("Elo")] = findElo(text);
    return true;
}

QString PgnPreparser::formatName(const QString &text)
{
    CACHED(title, "W?[FGC]M");
    CACHED(parenthesised, "\\(.*\\)");
    QString name = text;
    name.remove(title);
    name.remove(parenthesised);
    return name.trimmed();
}

QString PgnPreparser::findElo(const QString &text)
{
    CACHED(fourDigits, "(\\d\\d\\d\\d)");
    const QRegularExpressionMatch match = fourDigits.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

void PgnPreparser::replaceNags()
{
    // Longer symbols go before their parts.
    static const std::pair<const char16_t *, const char16_t *> plain[] = {
        {u"!!", u" $3 "},
        {u"??", u" $4 "},
        {u"!?", u" $5 "},
        {u"⁉", u" $5 "},
        {u"?!", u" $6 "},
        {u"⁈", u" $6 "},
        {u"+/=", u" $14 "},
        {u"=+", u" $15 "},
        {u"=/+", u" $15 "},
        {u"±", u" $16 "},
        {u"+/-", u" $16 "},
        {u"∓", u" $17 "},
        {u"-/+", u" $17 "},
        {u"+-", u" $18 "},
        {u"-+", u" $19 "},
        {u"−+", u" $19 "},
        {u"+−", u" $18 "},
        {u"∞=", u" $44 "},
        {u"∞/=", u" $44 "},
        {u"=∞", u" $44 "},
        {u"=/∞", u" $44 "},
        {u"~=", u" $44 "},
        {u"=~", u" $44 "},
        {u"∞", u" $13 "},
        {u"~", u" $13 "},
    };
    // Applied when the two-character marks are gone, so a "!" or "?" still present stands for
    // itself: "Nf3!?" is by then "Nf3 $5 " and gets no $1.
    static const std::pair<const char16_t *, const char16_t *> afterEqual[] = {
        {u"→", u" $36 "},
        {u"↑", u" $40 "},
        {u"⇆", u" $132 "},
        {u"!", u" $1 "},
        {u"?", u" $2 "},
    };
    CACHED(equalAlone, "=(\\s|$)");
    CACHED(noveltyAfterMove, "([0-9]+[+]?)N");
    for (const auto &[from, to] : plain)
        m_text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // Only "=" before white space or the end of the text means equality; the one in "e8=Q" belongs
    // to the move.
    m_text.replace(equalAlone, QStringLiteral(" $10\\1"));
    for (const auto &[from, to] : afterEqual)
        m_text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // The digit before the N is the rank that ends a move, as in "c5N" or "Bb5+N".
    m_text.replace(noveltyAfterMove, QStringLiteral("\\1 $146 "));
    m_text.replace(QStringLiteral(" N "), QStringLiteral(" $146 "));
}

void PgnPreparser::replaceFigurines()
{
    // The two strings run in step: a figure is replaced by the letter at the same index.
    static const QString figurines = QStringLiteral("♔♕♖♗♘");
    static const QString letters = QStringLiteral("KQRBN");
    for (qsizetype i = 0; i < figurines.size(); ++i)
        m_text.replace(figurines[i], letters[i]);
}

// Decides for the whole text whether this kind of bracket holds variations: more than half of them
// must stand before a digit. Of 3 brackets 2 must be numbered, of 4 it takes 3.
bool PgnPreparser::isVariantStart(const QString &text, QChar bracket)
{
    const qsizetype brackets = text.count(bracket);
    if (brackets == 0)
        return false;
    CACHED(parenthesisNumber, "\\(\\s*[0-9]");
    CACHED(bracketNumber, "\\[\\s*[0-9]");
    const QRegularExpression &pattern = bracket == QLatin1Char('(') ? parenthesisNumber : bracketNumber;
    qsizetype numbered = 0;
    if (bracket == QLatin1Char('(') || bracket == QLatin1Char('[')) {
        numbered = text.count(pattern);
    } else {
        // The pattern depends on the argument, so it is built on each call, escaped so that the
        // bracket stands for itself.
        const QRegularExpression other(
            QRegularExpression::escape(QString(bracket)) + QStringLiteral("\\s*[0-9]"));
        numbered = text.count(other);
    }
    return numbered > brackets / 2;
}

// PGN comments do not nest, so when square brackets hold remarks only the outermost pair becomes
// braces: "[see 12.a3 [or 14.b4]]" gives one comment. When they hold variations, each bracket
// becomes a parenthesis. A "]" with nothing open is copied as it is.
void PgnPreparser::normalizeBrackets()
{
    const bool variations = isVariantStart(m_text, QLatin1Char('['));
    QString out;
    out.reserve(m_text.size() + 16);
    int depth = 0;
    for (const QChar c : std::as_const(m_text)) {
        if (c == QLatin1Char('[')) {
            if (variations)
                out += QStringLiteral(" ( ");
            else if (depth == 0)
                out += QStringLiteral(" { ");
            ++depth;
        } else if (c == QLatin1Char(']') && depth > 0) {
            --depth;
            if (variations)
                out += QStringLiteral(" ) ");
            else if (depth == 0)
                out += QStringLiteral(" } ");
        } else if (c == QLatin1Char(')')) {
            out += QStringLiteral(" ) ");
        } else {
            out += c;
        }
    }
    m_text = out;
}

// Exactly three dots mean Black's move; "12" and "12." count as White's. A number too large for an
// int becomes 0.
PgnPreparser::MoveNumber PgnPreparser::numberOf(const QString &digits, const QString &dots)
{
    bool ok = false;
    const int number = digits.toInt(&ok);
    return MoveNumber {ok ? number : 0, dots == QLatin1String("...")};
}

// Keeps the stack in step with the moves and writes the parentheses of variations; the word itself
// is left to the caller. A word without a number moves the top on by one half-move: after
// "12.Nf3", "Nc6" makes it 12 black.
void PgnPreparser::checkNumber(const QString &word)
{
    CACHED(leadingNumber, "^(\\d+)(\\.*).*");
    const QRegularExpressionMatch match = leadingNumber.match(word);
    if (!match.hasMatch()) {
        if (!m_stack.isEmpty())
            m_stack.last() = m_stack.last().next();
        return;
    }
    const MoveNumber number = numberOf(match.captured(1), match.captured(2));
    if (m_stack.isEmpty()) {
        m_stack.append(number);
        return;
    }
    const MoveNumber top = m_stack.last();
    if (number.isNextTo(top)) {
        m_stack.last() = number;
    } else if (number == top) {
        // The same half-move again is an alternative to it. The entry below the new one keeps the
        // place where the variation branched off.
        m_text += QStringLiteral(" (");
        m_stack.append(number);
    } else if (top < number) {
        // a later move of the same line: nothing to open or close
    } else {
        // The number goes back, so lines are closed until one is found that it follows or repeats.
        // With 12 white below 13 white, "12...Nc6" closes the variation and continues the line
        // below, while "12.d4" closes it and opens another.
        while (!m_stack.isEmpty()) {
            if (number.isNextTo(m_stack.last())) {
                m_stack.last() = number;
                return;
            }
            if (number == m_stack.last())
                break;
            m_stack.removeLast();
            m_text += QStringLiteral(") ");
        }
        m_text += QStringLiteral(" (");
        m_stack.append(number);
    }
}

// The number may be glued to the move, so "12...Nc6" and "Nc6" both count. Castling is accepted
// with letters or zeros.
bool PgnPreparser::isMove(const QString &word) const
{
    CACHED(san, "^\\d*\\.*[QKRBN]?[a-h1-8]?x?[a-h][1-8]=?[QBNR]?[+]?[!?]*$");
    CACHED(castling, "^\\d*\\.*[O0o]-[O0o]-?[O0o]?[+]?[!?]*$");
    CACHED(nullMove, "^\\d*\\.*--$");
    return san.match(word).hasMatch() || castling.match(word).hasMatch() || nullMove.match(word).hasMatch();
}

void PgnPreparser::parseMoves()
{
    CACHED(result, "(1/2-1/2|1-0|0-1|\\*)");
    CACHED(whiteSpace, "\\s+");
    CACHED(moveNumber, "^(\\d{1,3})(\\.*)$");
    CACHED(nag, "\\$\\d+$");
    CACHED(clockTime, "^(\\d+s|\\d+m\\d+s)$");
    CACHED(evaluation, "^-?\\d+\\.\\d+");

    // The last result counts, since a comment may mention an earlier one. It is dropped together
    // with what follows it.
    qsizetype cut = -1;
    for (QRegularExpressionMatchIterator it = result.globalMatch(m_text); it.hasNext();)
        cut = it.next().capturedStart();
    if (cut >= 0)
        m_text.truncate(cut);

    // The words are read from a copy, because checkNumber and the loop append their output to
    // m_text.
    const QString source = m_text;
    m_text.clear();
    const bool variations = isVariantStart(source, QLatin1Char('('));
    // A brace comment was marked in the source and ends at its brace; an open comment is one this
    // loop began around loose words.
    bool inBraceComment = false;
    bool inOpenComment = false;
    auto write = [this](const QString &word) { m_text += word + QLatin1Char(' '); };

    const QStringList words = source.split(whiteSpace, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        // The parenthesis is not written here: checkNumber writes one when the number after it
        // repeats or goes back.
        if (word == QLatin1String("(")) {
            if (!m_stack.isEmpty() && inBraceComment) {
                m_text += QLatin1Char('}');
                inBraceComment = false;
            }
        } else if (word == QLatin1String(")") && !m_stack.isEmpty()) {
            // Dropping the top returns to the line the variation left. If parentheses do not hold
            // variations, the word is skipped and the stack stays.
            if (variations) {
                if (inOpenComment) {
                    m_text += QLatin1Char('}');
                    inOpenComment = false;
                }
                m_stack.removeLast();
                m_text += QStringLiteral(") ");
            }
        } else if (word == QLatin1String("{")) {
            inBraceComment = true;
            write(word);
        } else if (word == QLatin1String("}")) {
            inBraceComment = false;
            write(word);
        } else if (inBraceComment) {
            write(word);
        } else if (const QRegularExpressionMatch number = moveNumber.match(word); number.hasMatch()) {
            checkNumber(word);
            const MoveNumber current = numberOf(number.captured(1), number.captured(2));
            if (m_stack.isEmpty())
                m_stack.append(current);
            else
                m_stack.last() = current;
        } else if (nag.match(word).hasMatch()) {
            // A NAG bypasses checkNumber, which would count it as a half-move.
            write(word);
        } else if (isMove(word)) {
            // Inside loose words a bare "f3" is more likely a square than a move, so only a
            // numbered move or "--" ends the comment.
            if (inOpenComment && word != QLatin1String("--") && !word.at(0).isDigit()) {
                write(word);
                continue;
            }
            if (inOpenComment) {
                m_text += QStringLiteral("} ");
                inOpenComment = false;
            }
            checkNumber(word);
            write(word);
        } else if (inOpenComment) {
            write(word);
        } else if (clockTime.match(word).hasMatch() || evaluation.match(word).hasMatch()) {
            // engine output and clock times copied with the moves carry nothing for the game
        } else {
            m_text += QStringLiteral(" { ");
            inOpenComment = true;
            write(word);
        }
    }
    if (inBraceComment || inOpenComment)
        m_text += QStringLiteral("} ");
}

// Prints the line and also returns it, with the outermost line first: "Stack(12W,13B)".
QString PgnPreparser::dump(const QString &text, MoveNumber number) const
{
    auto form = [](const MoveNumber &n) { return QString::number(n.number) + (n.black ? u'B' : u'W'); };
    QStringList entries;
    for (const MoveNumber &entry : m_stack)
        entries << form(entry);
    const QString line
        = QStringLiteral("Stack(%1)     %2 [%3]").arg(entries.join(QLatin1Char(',')), text, form(number));
    qDebug().noquote() << line;
    return line;
}

#undef CACHED
