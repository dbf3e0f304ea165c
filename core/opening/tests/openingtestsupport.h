// Shared pieces of the opening tests: the log they run under, and small CTG books written into
// a temporary folder.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "applicationenvironment.h"
#include "board.h"
#include "ctgwriter.h"
#include "movedata.h"

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace openingtest {

// The log lines written since the last call.
QStringList takeLogLines();
Move move(const Board &board, const char *coordinates);
// The move texts of rows, blank-separated ("1.e4 1.d4").
QString rowText(const MoveDataList &rows);

// One position of a test book, with its moves (coordinates on its own board).
struct BookPosition
{
    QString fen;
    QStringList moves;
    CtgWriter::Statistics statistics;
    QList<quint8> annotations;
};

class TemporaryBook
{
public:
    // Writes a book of the positions; path() names its ctg file.
    explicit TemporaryBook(const QList<BookPosition> &positions, quint32 games = 100);
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

CtgWriter::Statistics statistics(quint32 wins, quint32 losses, quint32 draws);

} // namespace openingtest
