/*
 * Reads positions on demand: hasNext() pulls lines until parseLine() accepts one and leaves the
 * built game in m_game, and next() hands out a copy and lowers the waiting flag. prepare() has to
 * open the file first. Moves, variations and comments are applied in the order of the operations
 * on the line, each continuing from the place in the game where the one before it stopped.
 */
#include "epdimport.h"

#include "formatslog.h"

#include <board.h>

EpdImport::EpdImport(QObject *parent)
    : AbstractImport(parent)
{ }

IOStatus EpdImport::prepare()
{
    // A QFile must be closed before it gets another name, so a repeated prepare() starts here.
    // Lowering the flag below drops a game still waiting from the former file.
    if (m_file.isOpen())
        m_file.close();
    m_gameWaiting = false;
    m_file.setFileName(filename());
    if (!m_file.open(QIODevice::ReadOnly))
        return IOStatus::error(IOStatus::CannotOpen, filename());
    m_stream.setDevice(&m_file);
    return IOStatus::ok();
}

bool EpdImport::hasNext()
{
    if (m_gameWaiting)
        return true;
    if (!m_file.isOpen())
        return false;
    while (!m_stream.atEnd()) {
        if (parseLine(readLine())) {
            m_gameWaiting = true;
            return true;
        }
    }
    return false;
}

// A piece shorter than the limit is a whole line. Otherwise the rest is read and dropped until a
// shorter piece ends it: a line of 2,500,000 characters comes as 1,048,576 twice and then 402,848.
// The empty string returned for it is rejected by parseLine(), because its first field is empty.
QString EpdImport::readLine()
{
    const QString line = m_stream.readLine(maxLineLength);
    if (line.size() < maxLineLength)
        return line;
    // A line this long holds no position; it is skipped without holding it in memory.
    while (!m_stream.atEnd() && m_stream.readLine(maxLineLength).size() == maxLineLength) { }
    return QString();
}

Game EpdImport::next()
{
    if (!hasNext())
        return Game();
    m_gameWaiting = false;
    return m_game;
}

// The stream reads the file in blocks, so the position runs ahead of the lines already parsed. The
// size check also prevents a division by zero.
int EpdImport::progress() const
{
    if (!m_file.isOpen() || m_file.size() <= 0)
        return 0;
    return static_cast<int>(qMin<qint64>(100, m_file.pos() * 100 / m_file.size()));
}

bool EpdImport::parseLine(const QString &line)
{
    // Fields 1 to 4 are the position; the operations follow after the fourth blank.
    qsizetype end = 0;
    // Exactly one blank parts the fields; two in a row make an empty field and reject the line.
    // For "4k3/8/8/8/8/8/8/4K2R w K - bm O-O;" the loop leaves end just behind the "-", so
    // left(end) is the position and mid(end) is " bm O-O;".
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (end >= line.size() || line.at(end) != QLatin1Char(' '))
                return false;
            ++end;
        }
        const qsizetype start = end;
        while (end < line.size() && line.at(end) != QLatin1Char(' '))
            ++end;
        if (end == start)
            return false;
    }
    // A board without kings, or one no game can reach, is no position to store.
    Board board;
    if (!board.fromFen(line.left(end)) || board.validate() != Board::Valid)
        return false;
    // Cleared only after the position has passed, so a rejected line leaves m_game as it was.
    m_game.clear();
    m_game.setStartingBoard(board);
    const QStringList operations = line.mid(end).split(QLatin1Char(';'));
    for (const QString &operation : operations)
        applyOperation(operation.trimmed());
    return true;
}

void EpdImport::applyOperation(const QString &operation)
{
    if (operation.isEmpty())
        return;
    const qsizetype blank = operation.indexOf(QLatin1Char(' '));
    const QString opcode = blank < 0 ? operation : operation.left(blank);
    QString operand = blank < 0 ? QString() : operation.mid(blank + 1);
    // Strips the quotes: "abc" in quotes becomes abc. A lone quote leaves nothing after mid(1),
    // and chopping one more character from that would be out of range, hence the size test.
    if (operand.startsWith(QLatin1Char('"')))
        operand = operand.mid(1).chopped(operand.size() > 1 ? 1 : 0);

    auto isDigitSuffixed = [&opcode](QChar letter) {
        return opcode.size() == 2 && opcode.at(0) == letter && opcode.at(1).isDigit();
    };
    if (opcode == QLatin1String("bm") || opcode == QLatin1String("pm") || opcode == QLatin1String("sm"))
        addMove(&m_game, operand);
    else if (isDigitSuffixed(QLatin1Char('c')))
        addComment(&m_game, operand);
    else if (opcode == QLatin1String("ce"))
        addComment(&m_game, QStringLiteral("[%eval %1]").arg(operand));
    else if (opcode == QLatin1String("dm"))
        m_game.appendPrecomment(0, tr("Mate in %1").arg(operand));
    else if (opcode == QLatin1String("id"))
        m_game.setTag(TagWhite, operand);
    else if (opcode == QLatin1String("pv"))
        addMoves(&m_game, operand);
    else if (isDigitSuffixed(QLatin1Char('v')))
        addVariation(&m_game, operand);
    else if (opcode == QLatin1String("eco"))
        m_game.setTag(TagECO, operand);
}

// The first move becomes the line itself and the others its alternatives. They must be added from
// the position before it, so the cursor steps back, leaves each variation after adding it, and
// finally returns behind the first move. With "Nf3 Nc3", Nf3 is the line and Nc3 a variation.
void EpdImport::addMove(Game *game, const QString &moves)
{
    const QStringList list = moves.split(QLatin1Char(' '));
    if (game->addMove(list.first()) == 0xFFFF)
        return;
    game->backward();
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (game->addVariation(list.at(i)) != 0xFFFF)
            game->exitVariation();
    }
    game->forward();
}

// Stops at the first move the game refuses; the moves before it stay.
void EpdImport::addMoves(Game *game, const QString &moves)
{
    for (const QString &move : moves.split(QLatin1Char(' '))) {
        if (game->addMove(move) == 0xFFFF) {
            FormatsLog::pgnWarning(QStringLiteral("cannot parse EPD: incorrect move %1").arg(moves));
            return;
        }
    }
}

void EpdImport::addVariation(Game *game, const QString &moves)
{
    // Splitting an empty operand still gives one empty element, so first() is valid.
    const QStringList list = moves.split(QLatin1Char(' '));
    // A variation is an alternative to the move that follows; where none follows (a line
    // with only the position, or right after bm) no writer would ever show it, so the moves
    // continue the line instead.
    const unsigned short first
        = game->atLineEnd() ? game->addMove(list.first()) : game->addVariation(list.first());
    if (first == Game::NoNode)
        return;
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (game->addMove(list.at(i)) == 0xFFFF)
            return;
    }
}

void EpdImport::addComment(Game *game, const QString &text)
{
    if (game->atEnd())
        game->appendPrecomment(0, text);
    else
        game->appendComment(text);
}
