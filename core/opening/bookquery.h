// The online books: the books the service server offers (from its service lines) and the
// moves of a position in the current book, as move rows. Answers are kept for the whole run in
// two caches shared by every query, keyed by book id and position, the negative answers
// included; no online book is asked after move 50.
#pragma once

#include "bookdescription.h"
#include "movedata.h"
#include "onlinequery.h"

#include <QCache>
#include <QList>

class BookQuery : public OnlineQuery
{
    Q_OBJECT

public:
    // The key of both caches: the book's id and the position key with its lowest bit replaced by
    // the side to move. Keyed by id, never by list position, so that a list that changes order
    // never serves one book's rows for another.
    struct PositionData
    {
        QString book;
        quint64 key = 0;

        PositionData() = default;
        PositionData(const QString &bookId, const Board &board);
        bool isValid() const { return !book.isEmpty(); }
        bool operator==(const PositionData &other) const { return book == other.book && key == other.key; }
    };

    explicit BookQuery(QObject *parent = nullptr);

    MoveDataList moves() const { return m_moves; }
    int setCurrentBook(const QString &name);
    int currentIndex() const { return m_current; }
    QString currentBook() const;
    QString currentId() const;
    BookDescription currentBookDescription() const;
    QStringList bookNames() const;
    QList<BookDescription> books() const { return m_books; }

    // One service line; an invalid description unless it names a book with a usable id.
    static BookDescription parseBook(const QString &line);

    using OnlineQuery::parseResponse;
    void updateServices() override;
    bool queryLocal(const Board &board) override;
    QString urlForPosition(const Board &board) override;
    bool parseResponse(const QString &answer, const Board &board) override;
    void clear() override;

signals:
    void booksRetrieved();

private:
    static constexpr int LastMoveNumber = 50;

    MoveDataList m_moves;
    int m_current = -1;
    QString m_requestedBook;
    QList<BookDescription> m_books;

    static QCache<PositionData, MoveDataList> m_cache;
    static QCache<PositionData, bool> m_failedCache;
};

size_t qHash(const BookQuery::PositionData &data, size_t seed = 0);
