#include "search.h"

#include <QChar>

Search::Search(QObject *parent)
    : QObject(parent)
{ }

GameSet Search::execute(const GameSet &set, int mode)
{
    if (!m_error.isNull())
        m_error = QString();
    switch (mode) {
    case ExtendSet: {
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

bool isBlank(QChar c)
{
    const ushort code = c.unicode();
    return (code >= 9 && code <= 13) || code == 32 || code == 133 || code == 160 || c.isSpace();
}

} // namespace

QStringList Search::splitQuery(const QString &query) const
{
    const QString text = query + QLatin1Char(' ');
    QStringList tokens;
    QString token;
    bool inToken = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool blank = isBlank(c);
        if (blank && !inQuote && inToken && (i == 0 || text.at(i - 1) != QLatin1Char(','))) {
            if (!token.isEmpty())
                tokens.append(token);
            token.clear();
            inToken = false;
            continue;
        }
        if (!inToken && blank)
            continue;
        inToken = true;
        if (c == QLatin1Char('\\') && i + 2 < text.size()) {
            // An escaped character stands for itself: \" a quote in a name, \\ a backslash.
            token.append(text.at(++i));
        } else if (c == QLatin1Char('"')) {
            inQuote = !inQuote;
        } else {
            token.append(c);
        }
    }
    return tokens;
}
