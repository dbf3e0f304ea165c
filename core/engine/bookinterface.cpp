/*
 * Keeps one flat list of string keys of the form "source:text" and routes selections and queries
 * by the part before the first colon. updateList builds the keys, select records the index and its
 * type together, and query hands the position to the source of that type. The answers come back
 * through separate slots, which compare the type again before they emit moves, because another
 * entry may have been selected meanwhile. The CTG book is reached by queued signals, so a select
 * followed by a query arrives there in that order.
 */
#include "bookinterface.h"

#include "bookquery.h"
#include "ctgbook.h"
#include "helperrequest.h"

#include "configuration.h"
#include "services.h"

#include <QFileInfo>
#include <QThread>

namespace {

// These must agree with the literals in localKey and updateList. type compares them with the start
// of a key, and a key that matches none becomes UnknownType, which query ignores.
const QLatin1String localPrefix("local");
const QLatin1String onlinePrefix("online");
const QLatin1String ctgPrefix("ctg");

} // namespace

BookInterface::BookInterface(QObject *parent)
    : QObject(parent)
    , m_online(new BookQuery(this))
    , m_helper(new HelperRequest(this))
{
    connect(m_helper, &HelperRequest::received, this, &BookInterface::helperResponse);
    connect(m_online, &BookQuery::booksRetrieved, this, &BookInterface::updateList);
    connect(m_online, &BookQuery::updated, this, &BookInterface::onlineBookReceived);
    connect(m_online, &BookQuery::error, this, &BookInterface::error);
    // The key list is still empty at this point, so this first call selects entry 0, the local
    // book.
    updateList();
}

BookInterface::~BookInterface()
{
    // The thread is null until a CTG entry has been selected. quit only asks the event loop to
    // end, so wait is needed before the book may be destroyed.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    // The thread has ended: nothing runs in the book any more.
    m_ctgBook.reset();
}

QString BookInterface::localKey()
{
    return QStringLiteral("local:Local book");
}

void BookInterface::updateList()
{
    // Read before the list is cleared, because currentKey looks the index up in m_keys.
    const QString current = currentKey();
    m_keys.clear();
    m_keys.append(localKey());
    for (const QString &name : m_online->bookNames())
        m_keys.append(QStringLiteral("online:%1").arg(name));
    for (const QString &path : Services::configuration()->list(Configuration::bookFilenames))
        m_keys.append(QStringLiteral("ctg:%1").arg(path));

    // When the key survives, only its index is updated: the key carries its source, so m_type
    // stays right and a CTG file is not opened again. With local, online:A and ctg:/b.ctg and the
    // last one current, a new online book moves the index from 2 to 3.
    const qsizetype index = current.isEmpty() ? -1 : m_keys.indexOf(current);
    if (index < 0)
        select(0);
    else
        m_current = int(index);
    emit listUpdated();
}

bool BookInterface::select(int index)
{
    if (index < 0 || index >= m_keys.size())
        return false;
    m_current = index;
    m_type = type(index);
    switch (m_type) {
    case CtgType:
        // The book and its connections must exist before the signal is emitted, or the first path
        // would reach nobody.
        createCtgBook();
        emit ctgBookRequested(keyText(index));
        break;
    case OnlineType:
        m_online->setCurrentBook(keyText(index));
        break;
    case LocalType:
    case UnknownType:
        break;
    }
    return true;
}

bool BookInterface::setCurrentKey(const QString &key)
{
    // An unknown key gives -1, which is raised to 0, the local book.
    return select(std::max(0, int(m_keys.indexOf(key))));
}

BookInterface::Type BookInterface::type(int index) const
{
    if (index < 0 || index >= m_keys.size())
        return UnknownType;
    // Only the first field counts, so "ctg:C:/books/a.ctg" gives "ctg" although its path has a
    // colon too.
    const QString kind = m_keys.at(index).section(QLatin1Char(':'), 0, 0);
    if (kind == localPrefix)
        return LocalType;
    if (kind == onlinePrefix)
        return OnlineType;
    if (kind == ctgPrefix)
        return CtgType;
    return UnknownType;
}

QString BookInterface::keyText(int index) const
{
    // An index outside the list gives an empty key, which has no colon and so ends as an empty
    // text.
    const QString key = m_keys.value(index);
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : key.mid(colon + 1);
}

QString BookInterface::label(int index) const
{
    switch (type(index)) {
    case LocalType:
        return m_keys.at(index) == localKey() ? tr("Local book") : keyText(index);
    case CtgType:
        // Drops the directory and the last suffix only: "/books/big.v2.ctg" is shown as "big.v2".
        return QFileInfo(keyText(index)).completeBaseName();
    case OnlineType:
    case UnknownType:
        break;
    }
    return keyText(index);
}

QStringList BookInterface::labels() const
{
    QStringList texts;
    for (int i = 0; i < m_keys.size(); ++i)
        texts.append(label(i));
    return texts;
}

QString BookInterface::fullLabel(int index) const
{
    switch (type(index)) {
    case LocalType:
        return label(index);
    case OnlineType:
        return tr("Online book") + QStringLiteral(": ") + label(index);
    case CtgType:
        return tr("CTG book") + QStringLiteral(": ") + label(index);
    case UnknownType:
        break;
    }
    return {};
}

BookDescription BookInterface::aboutCurrent() const
{
    switch (m_type) {
    case CtgType:
        return m_ctgBook ? m_ctgBook->description() : BookDescription();
    case OnlineType:
        return m_online->currentBookDescription();
    case LocalType: {
        BookDescription local;
        local.setName(QStringLiteral("Local"));
        return local;
    }
    case UnknownType:
        break;
    }
    return BookDescription();
}

void BookInterface::query(const Board &board)
{
    // Kept for every source: helperResponse reads the answer lines against this position, and
    // ctgBookOpened asks about it again.
    m_position = board;
    m_helper->reset();
    switch (m_type) {
    case CtgType:
        emit ctgSearch(board.toFen());
        break;
    case OnlineType:
        m_online->query(board);
        break;
    case LocalType:
        m_helper->query(HelperRequest::BookMoves, board);
        break;
    case UnknownType:
        break;
    }
}

void BookInterface::createCtgBook()
{
    // One CtgBook serves all CTG entries; a later selection just sends it another path.
    if (m_ctgBook)
        return;
    m_ctgBook = std::make_unique<CtgBook>();
    CtgBook *book = m_ctgBook.get();
    connect(book, &CtgBook::opened, this, &BookInterface::ctgBookOpened);
    connect(book, &CtgBook::finished, this, &BookInterface::ctgBookReceived);
    connect(book, &CtgBook::error, this, &BookInterface::error);
    // Both cross into the book's thread, queued and in the order emitted.
    connect(this, &BookInterface::ctgBookRequested, book, &CtgBook::open);
    connect(this, &BookInterface::ctgSearch, book, &CtgBook::queryFen);
    m_thread = new QThread(this);
    m_thread->setObjectName(CtgBook::threadName());
    // The delivery of these connections is chosen at each emission from the thread the receiver
    // lives in, so they may be made before the move. Signals emitted before the thread's event
    // loop runs wait in its queue.
    book->moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

// An answer of a source that is no longer current belongs to another book: dropped.
void BookInterface::helperResponse(const QList<QString> &lines)
{
    if (m_type == LocalType)
        emit moves(HelperResponse::bookMoves(lines, m_position));
}

void BookInterface::onlineBookReceived()
{
    if (m_type == OnlineType)
        emit moves(m_online->moves());
}

void BookInterface::ctgBookReceived()
{
    // The rows are copied under the book's lock: the book's thread may be writing the next ones.
    if (m_type == CtgType && m_ctgBook)
        emit moves(m_ctgBook->moves());
}

// A query sent while the book was still opening (or before it was chosen) is asked again now.
void BookInterface::ctgBookOpened()
{
    // m_position starts as such a default board, so being equal to it in key and side to move is
    // taken as nothing having been asked yet.
    const Board empty;
    if (m_type == CtgType
        && (m_position.getKey() != empty.getKey() || m_position.sideToMove() != empty.sideToMove()))
        query(m_position);
}
