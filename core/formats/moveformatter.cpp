/*
 * Rewrites the piece letter of a move from English notation into localized letters, chess symbols
 * or figurine-font characters. These formatters differ in the replacement table their constructors
 * fill; PieceMoveFormatter::format() does the matching. translate() goes the opposite way, from
 * localized letters back to English. MoveFormatterWrapper owns one formatter at a time and
 * forwards moves to it.
 */
#include "moveformatter.h"

#include <configuration.h>
#include <services.h>

#include <QRegularExpression>

namespace {

// Character i of every letters or symbols string below stands for the piece at position i here, so
// all of them must keep this order.
const QString englishLetters = QStringLiteral("KQRBN");

QHash<QChar, QString> spans(const QString &characters)
{
    QHash<QChar, QString> table;
    for (int i = 0; i < 5; ++i)
        table.insert(
            englishLetters.at(i), QStringLiteral("<span class=\"fig\">%1</span>").arg(characters.at(i)));
    return table;
}

} // namespace

// ---- Piece replacement

QString PieceMoveFormatter::format(const QString &move) const
{
    static const QRegularExpression pieceMove(QStringLiteral("[KQRBN][a-h]?[1-8]?[x:]?[a-h][1-8]"));
    static const QRegularExpression promotion(QStringLiteral("[a-h][x:]?[a-h]?[18]=?[QRBN]"));
    const auto replaced = [&](qsizetype index) {
        const QChar piece = move.at(index);
        return move.left(index) + m_replacements.value(piece, QString(piece)) + move.mid(index + 1);
    };
    // In "Nbd7" the letter is the first character matched. In "exd8=Q" only the promotion
    // expression matches, and the letter is its last character, index 5. "O-O" and "e4" match
    // neither and come back unchanged.
    QRegularExpressionMatch match = pieceMove.match(move);
    if (match.hasMatch())
        return replaced(match.capturedStart());
    match = promotion.match(move);
    if (match.hasMatch())
        return replaced(match.capturedEnd() - 1);
    return move;
}

// ---- Localized letters

const QMap<QString, QString> LocalizedMoveFormatter::m_localizedPieces
    = LocalizedMoveFormatter::preparePieces();

QMap<QString, QString> LocalizedMoveFormatter::preparePieces()
{
    return {
        {QStringLiteral("az"), QStringLiteral("\u015eVTFA")},
        {QStringLiteral("bg"), QStringLiteral("\u0426\u0414\u0422\u041eK")},
        {QStringLiteral("cs"), QStringLiteral("KDVSJ")},
        {QStringLiteral("da"), QStringLiteral("KDTLS")},
        {QStringLiteral("de"), QStringLiteral("KDTLS")},
        {QStringLiteral("es"), QStringLiteral("RDTAC")},
        {QStringLiteral("et"), QStringLiteral("KLVOR")},
        {QStringLiteral("fi"), QStringLiteral("KKTLR")},
        {QStringLiteral("fr"), QStringLiteral("RDTFC")},
        {QStringLiteral("hr"), QStringLiteral("KDTLS")},
        {QStringLiteral("hu"), QStringLiteral("KVBFH")},
        {QStringLiteral("is"), QStringLiteral("KDHBR")},
        {QStringLiteral("it"), QStringLiteral("RDTAC")},
        {QStringLiteral("lt"), QStringLiteral("KVBR\u017d")},
        {QStringLiteral("lv"), QStringLiteral("KDTLZ")},
        {QStringLiteral("nl"), QStringLiteral("KDTLP")},
        {QStringLiteral("no"), QStringLiteral("KDTLS")},
        {QStringLiteral("pl"), QStringLiteral("KHWGS")},
        {QStringLiteral("pt"), QStringLiteral("RDTBC")},
        {QStringLiteral("ro"), QStringLiteral("RDTNC")},
        {QStringLiteral("sk"), QStringLiteral("KDVSJ")},
        {QStringLiteral("sl"), QStringLiteral("KDTLS")},
        {QStringLiteral("tr"), QStringLiteral("KVKFA")},
    };
}

LocalizedMoveFormatter::LocalizedMoveFormatter(const QString &language)
{
    const QString code = language.isEmpty() ? Services::configuration()->languageCode() : language;
    m_letters = m_localizedPieces.value(code);
    // A language without an entry, such as "en", gives an empty string here; no replacements are
    // set and format() keeps the English letters.
    if (m_letters.size() != 5) {
        m_letters.clear();
        return;
    }
    QHash<QChar, QString> table;
    for (int i = 0; i < 5; ++i)
        table.insert(englishLetters.at(i), QString(m_letters.at(i)));
    setReplacements(table);
}

QString LocalizedMoveFormatter::translate(const QString &text) const
{
    if (isNull())
        return text;
    QString result = text;
    for (int i = 0; i < 5; ++i) {
        const QString letter = QRegularExpression::escape(QString(m_letters.at(i)));
        // Letters first become the control characters 1 to 5, since one letter can be both a
        // source and a result. Estonian has V for rook and R for knight: replaced directly, "Vd1"
        // would become "Rd1" and then, at i = 4, "Nd1".
        const QChar placeholder(char16_t(i + 1));
        const QRegularExpression piece(letter + QStringLiteral("[a-h]?[x:]?[a-h][1-8]"));
        const QRegularExpression promotion(QStringLiteral("[a-h][x:]?[a-h]?[18]=?") + letter);
        QRegularExpressionMatchIterator it = piece.globalMatch(result);
        // Each step swaps one character for one, so the positions of later matches stay valid.
        while (it.hasNext())
            result[it.next().capturedStart()] = placeholder;
        it = promotion.globalMatch(result);
        while (it.hasNext())
            result[it.next().capturedEnd() - 1] = placeholder;
    }
    for (int i = 0; i < 5; ++i)
        result.replace(QChar(char16_t(i + 1)), englishLetters.at(i));
    return result;
}

// ---- Symbols

UnicodeMoveFormatter::UnicodeMoveFormatter()
{
    // U+2654 to U+2658 are king, queen, rook, bishop and knight, the order of englishLetters.
    setReplacements(spans(QStringLiteral("\u2654\u2655\u2656\u2657\u2658")));
}

QString UnicodeMoveFormatter::css() const
{
    return QStringLiteral(".fig {font-size: 1.2em}\n");
}

FigurineMoveFormatter::FigurineMoveFormatter()
{
    // In an ordinary font these are accented letters, so the result needs the rule from css() to
    // show pieces.
    setReplacements(spans(QStringLiteral("\u00e5\u00e7\u00e9\u00e8\u00ea")));
}

QString FigurineMoveFormatter::fontFamily()
{
    return QStringLiteral("Zerez Figurine Pirat");
}

QString FigurineMoveFormatter::css() const
{
    return QStringLiteral(".fig {font-family: \"%1\"; font-weight: normal}\n").arg(fontFamily());
}

// ---- Wrapper

MoveFormatterWrapper::MoveFormatterWrapper(PieceFormat format)
{
    setPieceFormat(format);
}

MoveFormatterWrapper::~MoveFormatterWrapper()
{
    delete m_formatter;
}

void MoveFormatterWrapper::setPieceFormat(int format)
{
    MoveFormatter *next = nullptr;
    switch (format) {
    case FigurineFormat:
        next = new FigurineMoveFormatter;
        break;
    case LocalizedFormat:
        next = new LocalizedMoveFormatter;
        break;
    case StandardFormat:
        next = new StandardMoveFormatter;
        break;
    case UnicodeFormat:
        next = new UnicodeMoveFormatter;
        break;
    default:
        break;
    }
    // The old formatter goes only once a new one exists, so an unknown value keeps the current
    // format; with no formatter yet, the standard one is used.
    if (next) {
        delete m_formatter;
        m_formatter = next;
    }
    if (!m_formatter)
        m_formatter = new StandardMoveFormatter;
}

QString MoveFormatterWrapper::format(const QString &move) const
{
    // Text opening with a bracket passes through even when it contains something like "Nf3".
    if (move.startsWith(QLatin1Char('[')))
        return move;
    return m_formatter->format(move);
}
