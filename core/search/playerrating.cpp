/*
 * Keeps a player's running rating and stores it as one line of text per player in QSettings. Each
 * result updates the counts, the average opponent rating and the rating: the first games rate the
 * whole performance so far, later ones move the old rating by a K factor. toString() and
 * fromString() must agree on the text, and nameKey() and nameOfKey() on the key, or stored ratings
 * are lost.
 */
#include "playerrating.h"

#include "elo.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const QString group = QStringLiteral("Ratings");
// Escaped keys start with this; the rest is the name percent-encoded.
const QString escapeMark = QStringLiteral("%!");

int number(const QString &text)
{
    // Text too long for an int fails to convert and gives 0.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

PlayerRating::PlayerRating(const QString &name)
    : m_name(name)
{ }

void PlayerRating::clear()
{
    m_wins = m_draws = m_losses = 0;
    m_average = StartRating;
    m_rating = StartRating;
}

int PlayerRating::percentage(int wins, int draws, int losses)
{
    const int games = wins + draws + losses;
    if (games == 0)
        return 0;
    // The division drops the fraction: two wins and a loss give 2005 / 30 = 66.
    return (1000 * wins + 500 * draws + 5) / (10 * games);
}

void PlayerRating::addResult(Result result, Color color, int opponentRating)
{
    if (color == Black && (result == WhiteWins || result == BlackWins))
        result = result == WhiteWins ? BlackWins : WhiteWins;
    // An unfinished or unknown result changes nothing, not even the counts.
    if (result != WhiteWins && result != Draw && result != BlackWins)
        return;
    const bool win = result == WhiteWins;
    const bool loss = result == BlackWins;
    ++(win ? m_wins : loss ? m_losses : m_draws);
    const int old = m_rating;
    // Taken after the count went up, so n includes this game.
    const int n = games();
    if (n <= ProvisionalGames) {
        // The score with one extra draw, against the real opponents and the one
        // virtual opponent of the start rating.
        const int p = percentage(m_wins, m_draws + 1, m_losses);
        // The start rating weighs as one game, hence n + 1: an average of 1600 before the first
        // game and an opponent of 1800 give 1700. The product is formed in 64 bits against
        // overflow.
        m_average = int((qint64(m_average) * n + opponentRating) / (n + 1));
        m_rating = Elo::performance(m_average, p);
        // A win never lowers and a loss never raises a provisional rating.
        if ((win && m_rating < old) || (loss && m_rating > old)) {
            // The average is corrected along with the rating, because the next provisional game is
            // computed from it.
            m_average = old - Elo::tqpRatingChange(p);
            m_rating = Elo::performance(m_average, p);
        }
        return;
    }
    const int expected = Elo::tqpExpectedPercentage(old - opponentRating);
    m_average = int((opponentRating + qint64(m_average) * (n - 1)) / n);
    // K depends on the rating before the game; factorK() repeats these limits for the current
    // rating, so change both together.
    const int k = old < 2100 ? 32 : old < 2400 ? 24 : 16;
    const int score = win ? 100 : loss ? 0 : 50;
    // At 2200 with 60 percent expected, a win adds 40 * 24 / 100 = 9 points and a loss takes 14,
    // as the division cuts towards zero.
    m_rating = old + (score - expected) * k / 100;
}

int PlayerRating::updatedOpponentRating(int opponentRating, int games) const
{
    // The game count includes the new opponent, and below 1 there is nothing to divide by. Nothing
    // is stored.
    if (games < 1)
        return m_average;
    return int((qint64(m_average) * (games - 1) + opponentRating) / games);
}

int PlayerRating::factorK() const
{
    return m_rating < 2100 ? 32 : m_rating < 2400 ? 24 : 16;
}

QString PlayerRating::results() const
{
    // Counts of zero are left out: three wins and two draws give "+3=2", no games an empty text.
    QString text;
    if (m_wins > 0)
        text += QStringLiteral("+%1").arg(m_wins);
    if (m_losses > 0)
        text += QStringLiteral("-%1").arg(m_losses);
    if (m_draws > 0)
        text += QStringLiteral("=%1").arg(m_draws);
    return text;
}

QString PlayerRating::toString() const
{
    return QStringLiteral("%1+%2-%3=%4+%5")
        .arg(m_average)
        .arg(m_wins)
        .arg(m_losses)
        .arg(m_draws)
        .arg(m_rating);
}

void PlayerRating::fromString(const QString &text)
{
    static const QRegularExpression current(QStringLiteral("^(\\d+)[+](\\d+)-(\\d+)=(\\d+)[+](\\d+)$"));
    static const QRegularExpression older(QStringLiteral("^(\\d+)[+](\\d+)-(\\d+)=(\\d+)$"));
    QRegularExpressionMatch match = current.match(text);
    const bool hasRating = match.hasMatch();
    if (!hasRating)
        match = older.match(text);
    // Text in neither form resets the figures to the start values; the name stays.
    if (!match.hasMatch()) {
        clear();
        return;
    }
    m_average = number(match.captured(1));
    m_wins = number(match.captured(2));
    m_losses = number(match.captured(3));
    m_draws = number(match.captured(4));
    // The older form has no rating, so it is worked out from the average and score, which must be
    // set before.
    m_rating = hasRating ? number(match.captured(5)) : Elo::performance(m_average, percentage());
}

QString PlayerRatingList::nameKey(const QString &name)
{
    // QSettings takes slashes in a key as group separators, so "A/B" becomes "%!A%2FB". A name
    // that itself starts with the mark is escaped too, or nameOfKey() would decode it.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.startsWith(escapeMark))
        return name;
    return escapeMark + QString::fromLatin1(name.toUtf8().toPercentEncoding());
}

QString PlayerRatingList::nameOfKey(const QString &key)
{
    if (!key.startsWith(escapeMark))
        return key;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.mid(escapeMark.size()).toLatin1()));
}

QString PlayerRatingList::key(const QString &name)
{
    return QStringLiteral("%1/%2").arg(group, nameKey(name));
}

void PlayerRatingList::restore()
{
    clear();
    QSettings settings;
    settings.beginGroup(group);
    for (const QString &storedKey : settings.childKeys()) {
        PlayerRating rating(nameOfKey(storedKey));
        rating.fromString(settings.value(storedKey).toString());
        append(rating);
    }
}

void PlayerRatingList::save() const
{
    QSettings settings;
    // The whole group goes first, so players no longer in the list do not stay in the settings.
    settings.remove(group);
    for (const PlayerRating &rating : *this)
        settings.setValue(key(rating.name()), rating.toString());
}

PlayerRating PlayerRatingList::restore(const QString &name)
{
    PlayerRating rating(name);
    const QString text = QSettings().value(key(name)).toString();
    // Without a stored text the rating stays as constructed.
    if (!text.isEmpty())
        rating.fromString(text);
    return rating;
}

void PlayerRatingList::save(const PlayerRating &rating)
{
    // Writes this player's key alone and leaves the others as they are.
    QSettings().setValue(key(rating.name()), rating.toString());
}

bool PlayerRatingList::isRated(const QString &name)
{
    return !QSettings().value(key(name)).toString().isEmpty();
}
