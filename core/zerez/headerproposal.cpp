/*
 * Derives header tags in two independent ways. LastHeader lays the previous game's tags over a
 * copy of the new game's, passing each carried value through the next-round or the same-round
 * rule, chosen once for the whole header. TagGuesser writes into the game itself, the date and the
 * name each only when missing.
 */
#include "headerproposal.h"

#include "game.h"
#include "partialdate.h"

#include <QCoreApplication>
#include <QDate>

LastHeader::LastHeader(const TagList &previous)
    : m_previous(previous)
{ }

TagList LastHeader::tags(const TagList &current) const
{
    // These belong to a single game; the prefix tests below also drop tags such as WhiteElo and
    // BlackElo.
    static const QStringList notCarried
        = {QStringLiteral("Result"), QStringLiteral("ECO"), QStringLiteral("Opening"),
            QStringLiteral("Variation"), QStringLiteral("FEN"), QStringLiteral("PlyCount")};
    const bool nextRound = isNextRound(m_previous, current);
    TagList result = current;
    const QList<QString> names = m_previous.tags();
    for (const QString &name : names) {
        if (notCarried.contains(name) || name.startsWith(QLatin1String("White"))
            || name.startsWith(QLatin1String("Black")))
            continue;
        const QString value = m_previous.value(name, QString());
        result.setValue(name, nextRound ? nextRoundTag(name, value) : sameRoundTag(name, value));
    }
    return result;
}

bool LastHeader::isNextRound(const TagList &previous, const TagList &current) const
{
    const QString white = current.value(TagWhite);
    const QString black = current.value(TagBlack);
    const QString previousWhite = previous.value(TagWhite);
    const QString previousBlack = previous.value(TagBlack);
    // Compared across colours too, since a player may change sides between rounds.
    return white == previousWhite || white == previousBlack || black == previousWhite
        || black == previousBlack;
}

QString LastHeader::nextRoundTag(const QString &name, const QString &value) const
{
    if (name == QLatin1String("Date")) {
        const PartialDate date(value);
        if (date.isFull()) {
            const QDate day = date.date();
            // Only a day before today moves on, so advancing never passes today: yesterday becomes
            // today, today stays.
            if (day.isValid() && day < QDate::currentDate())
                return day.addDays(1).toString(QStringLiteral("yyyy.MM.dd"));
        }
        return value;
    }
    if (name == QLatin1String("Round")) {
        // "3" gives "4" and "3.2" gives "4.1", the part after the dot restarting at 1. Text that
        // is not a number counts as 0, so "?" gives "1".
        const int dot = value.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return QString::number(value.toInt() + 1);
        return QStringLiteral("%1.1").arg(value.left(dot).toInt() + 1);
    }
    return value;
}

QString LastHeader::sameRoundTag(const QString &name, const QString &value) const
{
    if (name == QLatin1String("Round")) {
        // "3.2" gives "3.3"; a round without a dot has no second number to raise and stays.
        const int dot = value.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            return QStringLiteral("%1.%2").arg(value.left(dot)).arg(value.mid(dot + 1).toInt() + 1);
    }
    return value;
}

TagGuesser::TagGuesser(QObject *parent)
    : QObject(parent)
{ }

void TagGuesser::fill(Game *game) const
{
    if (game->tag(TagDate).isEmpty())
        game->setTag(TagDate, currentDateTag());
    if (game->tag(TagWhite).isEmpty())
        setGameName(game);
}

void TagGuesser::setGameName(Game *game) const
{
    const QString name = game->openingName();
    // The text is cut by position: "B90 Sicilian, Najdorf" gives ECO B90, White Sicilian and Black
    // Najdorf. Without a comma Black is emptied.
    game->setTag(TagECO, name.size() < 4 ? name : name.left(3));
    if (!name.isEmpty()) {
        const QString rest = name.mid(4);
        const int comma = rest.indexOf(QLatin1Char(','));
        game->setTag(TagWhite, (comma < 0 ? rest : rest.left(comma)).trimmed());
        game->setTag(TagBlack, comma < 0 ? QString() : rest.mid(comma + 1).trimmed());
        return;
    }
    // Nine plies still count as an opening, ten do not. The endgame test looks at the position the
    // game starts from, not its last one.
    if (!game->hasNonstandardPosition() && game->plyCount() <= 9)
        game->setTag(TagWhite, QCoreApplication::translate("TagGuesser", "Opening"));
    else if (isEndgame(game->startingPosition()))
        game->setTag(TagWhite, QCoreApplication::translate("TagGuesser", "Endgame"));
    else
        game->setTag(TagWhite, QCoreApplication::translate("TagGuesser", "Middlegame"));
}

QString TagGuesser::currentDateTag() const
{
    return QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
}

bool TagGuesser::isEndgame(const Board &board) const
{
    int white = 0, black = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int piece = board.pieceAt(sq);
        // Relies on the codes from queen to knight being consecutive within each colour, with
        // kings and pawns outside.
        if (piece >= WhiteQueen && piece <= WhiteKnight)
            ++white;
        else if (piece >= BlackQueen && piece <= BlackKnight)
            ++black;
    }
    return white < 3 && black < 3;
}
