/*
 * Runs a concrete search over the set its mode selects, and provides the token syntax that query
 * texts share. execute() clears the previous error before it calls the subclass's search(), so
 * error() afterwards speaks of the latest run.
 */
#include "search.h"

#include <QChar>

#include <algorithm>

Search::Search(QObject *parent)
    : QObject(parent)
{ }

GameSet Search::execute(const GameSet &set, int mode)
{
    if (!m_error.isNull())
        m_error = QString();
    switch (mode) {
    case ExtendSet: {
        // Only games outside the set are tested; the set's own games are then added without a
        // test.
        GameSet result = search(set.complement());
        result.append(set);
        return result;
    }
    case WithinSet:
        return search(set);
    case WholeDatabase:
        return search(GameSet::allGames(set.database()));
    default:
        return set;
    }
}

GameSet Search::execute(Database *database)
{
    m_error = QString();
    return search(GameSet::allGames(database));
}

namespace {

// Shared by splitQuery() and quoted(), so that a text is quoted for exactly the characters that
// could split it.
bool isBlank(QChar c)
{
    const ushort code = c.unicode();
    return (code >= 9 && code <= 13) || code == 32 || code == 133 || code == 160 || c.isSpace();
}

} // namespace

QStringList Search::splitQuery(const QString &query) const
{
    // Tokens are stored only when a blank closes them, hence the extra one for a word that ends
    // the text.
    const QString text = query + QLatin1Char(' ');
    QStringList tokens;
    QString token;
    bool inToken = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()
            && (text.at(i + 1) == QLatin1Char('"') || text.at(i + 1) == QLatin1Char('\\'))) {
            token += text.at(++i);
            inToken = true;
            continue;
        }
        const bool blank = isBlank(c);
        // inToken guarantees an earlier character, so i - 1 is valid. Only the first blank after a
        // comma is kept; a second one ends the token.
        if (blank && !inQuote && inToken && text.at(i - 1) != QLatin1Char(',')) {
            if (!token.isEmpty())
                tokens.append(token);
            token.clear();
            inToken = false;
        } else if (c == QLatin1Char('"')) {
            inQuote = !inQuote;
        } else if (inToken || !blank) {
            token += c;
            inToken = true;
        }
    }
    return tokens;
}

QString Search::quoted(const QString &text)
{
    const bool special = std::any_of(text.cbegin(), text.cend(),
        [](QChar c) { return isBlank(c) || c == QLatin1Char('"') || c == QLatin1Char('\\'); });
    if (!special)
        return text;
    QString escaped = text;
    // Backslashes are doubled first, or those added before quotes would be doubled too.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
