// A CTG opening book (three files: ctg pages, cto page index, ctb hash bounds), read page by
// page in a thread of its own. The book answers a position with one move row per book move,
// taken from the statistics of the position that the move leads to.
#pragma once

#include <QFile>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

#include "board.h"
#include "bookdescription.h"
#include "ctgboard.h"
#include "movedata.h"

class CtgIndex;

class CtgBook : public QObject
{
    Q_OBJECT

public:
    // How a position is mirrored into its canonical form.
    enum FlipBoard { NoFlip = 0, FlipRanks = 1, FlipFiles = 2, FlipRanksAndFiles = 3 };

    // One book move, in canonical coordinates.
    struct CtgMove
    {
        Move move;
        qint32 playability = 0;
        quint8 annotation = 0;

        // Reads an annotation byte of the extended form as playability and mark.
        void normalize();
        int nag() const;
    };

    // The data of one record: results and ratings from the point of view of the side to move
    // in the stored position (White in the canonical form).
    struct CtgPosition
    {
        quint32 wins = 0;
        quint32 losses = 0;
        quint32 draws = 0;
        quint32 ratedGames = 0;
        quint32 ratingSum = 0;
        quint32 opponentRatedGames = 0;
        quint32 opponentRatingSum = 0;
        int recommendation = 0;
        QList<CtgMove> moves;

        quint32 total() const { return wins + losses + draws; }
        quint32 whiteRating() const { return ratedGames ? ratingSum / ratedGames : 0; }
        quint32 blackRating() const { return opponentRatedGames ? opponentRatingSum / opponentRatedGames : 0; }
    };

    static constexpr int m_pageSize = 4096;
    // The statistics that end each position record.
    static constexpr int m_statisticsSize = 33;

    explicit CtgBook(QObject *parent = nullptr);
    ~CtgBook() override;

    // The name of the thread a book runs in.
    static QString threadName() { return QStringLiteral("TQPPro CtgBook"); }

    void close();
    bool isOpen() const;
    quint32 gameCount() const;
    // Safe to call from any thread.
    BookDescription description() const;
    MoveDataList moves() const;

    bool readPage(qint64 k);
    bool findPosition(const Board &canonical);
    Board readPosition();
    CtgPosition readPositionData(const Board &canonical);
    QList<CtgMove> readMoves(const Board &canonical);
    MoveData positionStatistics(const Board &child, bool whiteMoved);
    void query(const Board &board);

    static FlipBoard transposeMethod(const Board &board);
    static unsigned char oppositeSquare(FlipBoard mode, unsigned char square);
    static Board normalizedBoard(const Board &board);
    static Move normalizedMove(const Board &board, Move move);
    static bool verify(const QString &path);

    // Decoding: the piece whose code begins the next eight bits, and that code's length.
    static const std::array<Piece, 256> m_encodedPieces;
    static const std::array<unsigned char, 256> m_encodedBits;
    static constexpr const unsigned char (&m_transposedBoard)[64] = CtgBoard::m_transposedBoard;
    // Move bytes: the piece slot, the file step and the rank step.
    static const unsigned char m_movedPiece[256];
    static const signed char m_horizontalMove[256];
    static const signed char m_verticalMove[256];

public slots:
    void open(const QString &path);
    void queryFen(const QString &fen);

signals:
    void opened();
    void finished();
    void error(const QString &text);

private:
    // A position record decoded from page bytes; the cursor moves past it.
    static Board decodePosition(const unsigned char *page, int &cursor);
    void fail(const char *message);
    void setMoves(const MoveDataList &rows);

    std::unique_ptr<CtgIndex> m_index;
    QFile m_file;
    bool m_open = false;
    bool m_extendedAnnotations = false;
    quint32 m_games = 0;
    qint64 m_pagePosition = 0;
    int m_cursor = 0;
    QString m_lastError;
    std::array<unsigned char, m_pageSize> m_page {};
    // What other threads read: the rows of the last query and the open file.
    mutable QMutex m_mutex;
    MoveDataList m_moves;
    QString m_path;
};
