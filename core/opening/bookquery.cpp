/*
 * Keeps the list of online books read from service lines and gets the moves of a position in the
 * current one. queryLocal() tries the caches; urlForPosition() builds a request and notes which
 * book it is for; parseResponse() turns the reply into rows and files them under that noted book.
 * So parseResponse() depends on the id left by the latest urlForPosition().
 */
#include "bookquery.h"

#include <QUrl>

namespace {

// Counted in move rows, as parseResponse() passes the number of rows as cost: 5000 holds about 166
// positions of 30 moves.
constexpr int RowCacheCost = 5000;
// Counted in positions, since an insert without a cost is charged 1.
constexpr int FailedCacheCost = 3000;
const QString NoBookMoves = QStringLiteral("No book moves");

// Ids that would not stay one path segment of their own.
bool isUsableId(const QString &id)
{
    // A slash needs no test, as urlForPosition() percent-encodes it. Dots pass that encoding
    // unchanged.
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

} // namespace

QCache<BookQuery::PositionData, MoveDataList> BookQuery::m_cache(RowCacheCost);
QCache<BookQuery::PositionData, bool> BookQuery::m_failedCache(FailedCacheCost);

BookQuery::PositionData::PositionData(const QString &bookId, const Board &board)
    : book(bookId)
    , key(board.storedKey())
{ }

// Must mix the same two fields that operator== compares, or equal keys would miss each other in
// the caches.
size_t qHash(const BookQuery::PositionData &data, size_t seed)
{
    return qHashMulti(seed, data.book, data.key);
}

BookQuery::BookQuery(QObject *parent)
    : OnlineQuery(parent)
{
    // Nothing can be connected yet, so a booksRetrieved() from this call goes unheard; the creator
    // reads books() itself.
    updateServices();
}

// The first book of that name wins. An unknown name leaves no book current and gives -1.
int BookQuery::setCurrentBook(const QString &name)
{
    m_current = -1;
    for (int i = 0; i < m_books.size(); ++i)
        if (m_books.at(i).name() == name) {
            m_current = i;
            break;
        }
    return m_current;
}

QString BookQuery::currentBook() const
{
    return currentBookDescription().name();
}

QString BookQuery::currentId() const
{
    return currentBookDescription().id();
}

BookDescription BookQuery::currentBookDescription() const
{
    return m_current >= 0 && m_current < m_books.size() ? m_books.at(m_current) : BookDescription();
}

QStringList BookQuery::bookNames() const
{
    QStringList names;
    for (const BookDescription &book : m_books)
        names.append(book.name());
    return names;
}

BookDescription BookQuery::parseBook(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) != QLatin1String("book"))
        return BookDescription();
    BookDescription book;
    book.setType(tr("Online book"));
    // Unknown keys are skipped. A count that is no number becomes 0, which means unknown, and a
    // version is sent in thousandths: 1500 gives "1.5".
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString key = words[i].section(QLatin1Char('='), 0, 0);
        const QString value = words[i].section(QLatin1Char('='), 1, 1);
        if (key == QLatin1String("tag"))
            book.setId(value);
        else if (key == QLatin1String("name"))
            book.setName(value);
        else if (key == QLatin1String("date"))
            book.setLastModified(QDate::fromString(value, QStringLiteral("yyyy.MM.dd")));
        else if (key == QLatin1String("games"))
            book.setGames(value.toInt());
        else if (key == QLatin1String("positions"))
            book.setPositions(value.toInt());
        else if (key == QLatin1String("variations"))
            book.setVariations(value.toInt());
        else if (key == QLatin1String("version"))
            book.setVersion(QString::number(value.toDouble() / 1000, 'g', QLocale::FloatingPointShortest));
    }
    return isUsableId(book.id()) ? book : BookDescription();
}

void BookQuery::updateServices()
{
    const qsizetype oldCount = m_books.size();
    // Read before the list is cleared, because currentId() looks the book up in it.
    const QString oldId = currentId();
    m_books.clear();
    for (const QString &line : services()) {
        const BookDescription book = parseBook(line);
        if (book.isValid())
            m_books.append(book);
    }
    // The current book stays current wherever the new list puts it.
    m_current = -1;
    for (int i = 0; i < m_books.size() && !oldId.isEmpty(); ++i)
        if (m_books.at(i).id() == oldId) {
            m_current = i;
            break;
        }
    if (m_current < 0 && !m_books.isEmpty())
        m_current = 0;
    // Also sent when the list has just become empty, so that listeners drop the old books; from
    // empty to empty stays silent.
    if (oldCount > 0 || !m_books.isEmpty())
        emit booksRetrieved();
}

bool BookQuery::queryLocal(const Board &board)
{
    if (board.moveNumber > LastMoveNumber)
        return true;
    const PositionData data(currentId(), board);
    if (!data.isValid())
        return false;
    if (const MoveDataList *rows = m_cache.object(data)) {
        m_moves = *rows;
        // The cached rows may come from the same position at another move number, so the copy is
        // renumbered.
        m_moves.updateMoveNumber(board.moveNumber);
        return true;
    }
    return m_failedCache.contains(data);
}

QString BookQuery::urlForPosition(const Board &board)
{
    const QString id = currentId();
    m_requestedBook = id;
    if (id.isEmpty())
        return QString();
    // Both values go into one arg() call, so that a percent code in the id, such as %20, is not
    // taken for a placeholder.
    return QStringLiteral("/api/book/%1/fen/%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(id)), board.toFen());
}

bool BookQuery::parseResponse(const QString &answer, const Board &board)
{
    m_moves = MoveDataList::fromReplyLines(answer.split(QLatin1Char('\n')), board);
    // Cached under the book that was asked, whichever is current by now.
    const PositionData data(m_requestedBook, board);
    if (m_moves.isEmpty()) {
        // Only this exact text is a real "nothing found". Another answer without rows is a failure
        // and is not cached.
        if (answer != NoBookMoves)
            return false;
        if (data.isValid())
            m_failedCache.insert(data, new bool(true));
        return true;
    }
    // The cache owns the copy and deletes it when it needs room.
    if (data.isValid())
        m_cache.insert(data, new MoveDataList(m_moves), int(m_moves.size()));
    return true;
}

void BookQuery::clear()
{
    m_moves.clear();
}
