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
    qsizetype start = -1;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool blank = isBlank(c);
        if (blank && !inQuote && start >= 0 && (i == 0 || text.at(i - 1) != QLatin1Char(','))) {
            QString token = text.mid(start, i - start);
            token.remove(QLatin1Char('"'));
            if (!token.isEmpty())
                tokens.append(token);
            start = -1;
        } else if (c == QLatin1Char('"')) {
            inQuote = !inQuote;
        } else if (start < 0 && !blank) {
            start = i;
        }
    }
    return tokens;
}
