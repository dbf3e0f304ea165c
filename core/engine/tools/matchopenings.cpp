/*
 * Builds a list of games, each standing at the position from which a match game is to begin.
 * read() empties the list, chooses the PGN or the line reader by the file's ending, and both hand
 * each opening to add(), which refuses an illegal position, sets a finished one aside and appends
 * the rest. When reading fails, m_error says why and the openings gathered so far stay in the
 * list, so the return value must be checked first. drawZerez960() replaces the list without going
 * through add(), and shuffle() reorders what is there, so it belongs after either of them.
 */
#include "matchopenings.h"

#include "abstractimport.h"
#include "importfactory.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// A FEN or EPD position from its first four fields; the move counters where FEN gives them.
bool positionFromFields(const QStringList &fields, Board *board)
{
    // Eight ranks are parted by seven slashes. The first word of a line of moves, such as "1.",
    // has none, so such a line drops out here and is tried as moves.
    if (fields.size() < 4 || fields.at(0).count(QLatin1Char('/')) != 7)
        return false;
    QString fen = fields.mid(0, 4).join(QLatin1Char(' '));
    bool halfMoves = false;
    bool moveNumber = false;
    // Both counters must be numbers to be used. In an EPD line going on with "bm Nf3" the fifth
    // and sixth fields are words, so " 0 1" is appended instead.
    if (fields.size() >= 6) {
        fields.at(4).toUInt(&halfMoves);
        fields.at(5).toUInt(&moveNumber);
    }
    fen += halfMoves && moveNumber ? QLatin1Char(' ') + fields.at(4) + QLatin1Char(' ') + fields.at(5)
                                   : QStringLiteral(" 0 1");
    return board->fromFen(fen);
}

// The whole word must be digits followed by at least one dot: "1." and "3..." match, a bare "12"
// does not and is then tried as a move.
bool isMoveNumber(const QString &word)
{
    static const QRegularExpression number(QStringLiteral("^\\d+\\.+$"));
    return number.match(word).hasMatch();
}

bool isResult(const QString &word)
{
    return word == QLatin1String("1-0") || word == QLatin1String("0-1") || word == QLatin1String("1/2-1/2")
        || word == QLatin1String("*");
}

} // namespace

bool MatchOpenings::read(const QString &path)
{
    m_games.clear();
    m_error.clear();
    const bool read
        = path.endsWith(QLatin1String(".pgn"), Qt::CaseInsensitive) ? readPgn(path) : readLines(path);
    // A file that was read without error but gave nothing counts as a failure too, including one
    // whose openings were all skipped.
    if (read && m_games.isEmpty()) {
        m_error = QStringLiteral("%1: no openings").arg(path);
        return false;
    }
    return read;
}

bool MatchOpenings::readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    int number = 0;
    while (!file.atEnd()) {
        // Counted before any line is passed over, so that the numbers in messages are those of the
        // file, with blank and comment lines included.
        ++number;
        QString line = QString::fromUtf8(file.readLine());
        if (const qsizetype at = line.indexOf(QLatin1Char(';')); at >= 0)
            line.truncate(at);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Game game;
        // Only the first line of the file, and only with a tab in it, may fail without ending the
        // reading.
        if (!openingOfLine(line, &game)) {
            // The first row of a table may name its columns.
            if (number == 1 && line.contains(QLatin1Char('\t')))
                continue;
            m_error
                = QStringLiteral("%1:%2: neither a position nor moves: %3").arg(path).arg(number).arg(line);
            return false;
        }
        if (!add(game, QStringLiteral("%1:%2").arg(path).arg(number)))
            return false;
    }
    return true;
}

// Tries the first tab-separated field as a position, then the whole line as moves played on the
// given game. On false the game may already hold some moves, so the caller must drop it. A line
// without a tab is its own first field.
bool MatchOpenings::openingOfLine(const QString &line, Game *game) const
{
    const QString first = line.section(QLatin1Char('\t'), 0, 0).trimmed();
    Board board;
    if (positionFromFields(first.split(QLatin1Char(' '), Qt::SkipEmptyParts), &board)) {
        game->setStartingBoard(board);
        return true;
    }
    // Moves in move-number notation from the standard start; "1.e4" holds its number.
    QString text = line;
    // Spaces are put around each number, so "1.e4 c5 2.Nf3" splits into "1.", "e4", "c5", "2." and
    // "Nf3".
    text.replace(QRegularExpression(QStringLiteral("(\\d+\\.+)")), QStringLiteral(" \\1 "));
    bool moves = false;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (isMoveNumber(word) || isResult(word))
            continue;
        // Each word is parsed in the position reached so far, which addMove() below carries
        // forward; the order of the two matters.
        const Move move = game->position().parseMove(word);
        if (!move.isLegal() || move.isNullMove())
            return false;
        game->addMove(move);
        moves = true;
    }
    // A line of nothing but numbers or a result holds no opening and must not pass as the bare
    // start position.
    return moves;
}

bool MatchOpenings::readPgn(const QString &path)
{
    const std::unique_ptr<AbstractImport> reader(ImportFactory::importer(path, path));
    if (!reader) {
        m_error = QStringLiteral("%1: %2").arg(path, ImportFactory::lastError().errorMessage());
        return false;
    }
    if (IOStatus status = reader->prepare(); !status) {
        m_error = QStringLiteral("%1: %2").arg(path, status.errorMessage());
        return false;
    }
    int number = 0;
    while (reader->hasNext()) {
        Game game = reader->next();
        ++number;
        // The opening is the position at the end of the main line; the result of the file's
        // game is none of the match's.
        game.goToEnd();
        game.setResult(ResultUnknown);
        if (!add(game, QStringLiteral("%1: game %2").arg(path).arg(number)))
            return false;
    }
    // Reading errors show only after the last game, so a damaged file fails even though games from
    // it were added.
    if (reader->hasErrors()) {
        m_error = QStringLiteral("%1: %2").arg(path, reader->lastError());
        return false;
    }
    return true;
}

// Judges the position at which the game currently stands, which is why the PGN reader goes to the
// end first. False stops the whole reading; a finished game returns true, so that one mate in a
// table does not spoil the rest.
bool MatchOpenings::add(const Game &game, const QString &where)
{
    Board board = game.position();
    if (const int code = board.validate(); code != Board::Valid) {
        m_error = QStringLiteral("%1: not a legal position (%2)").arg(where, board.toFen());
        return false;
    }
    if (game.status() != Game::GoingOn) {
        m_skipped.append(QStringLiteral("%1: the game is over there (%2)").arg(where, board.toFen()));
        return true;
    }
    m_games.append(game);
    return true;
}

void MatchOpenings::drawZerez960(int count, quint32 seed)
{
    m_games.clear();
    m_error.clear();
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        Board board;
        // bounded(960) yields 0 to 959. The draws are independent, so one array can come up more
        // than once.
        board.zerez960toFen(int(random.bounded(960)));
        Game game;
        game.setStartingBoard(board);
        m_games.append(game);
    }
}

// Each index swaps with one from 0 up to itself, so an opening may stay in place. Three openings
// take two draws, below 3 and then below 2; a list of one or none takes no draw.
void MatchOpenings::shuffle(quint32 seed)
{
    QRandomGenerator random(seed);
    // Fisher-Yates with the generator of the seed: the same order on every machine.
    for (qsizetype i = m_games.size() - 1; i > 0; --i)
        m_games.swapItemsAt(i, qsizetype(random.bounded(quint32(i + 1))));
}
