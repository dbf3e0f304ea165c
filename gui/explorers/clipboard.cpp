/*
 * Carries chess content to and from the system clipboard. Copying a game, a set or a position
 * attaches a type of its own, with plain text beside it unless a set is too large; content()
 * inspects these types to configure the menu entries. Pasting is a separate step: the parse
 * methods read text into local objects and change m_game on success, after which game() hands it
 * out. A failed parse leaves the earlier m_game in place, so the result has to be checked first.
 */
#include "clipboard.h"

#include <board.h>
#include <database.h>
#include <databasequery.h>
#include <formatpgn.h>
#include <gameset.h>
#include <moveformatter.h>
#include <pgnimport.h>
#include <pgnpreparser.h>

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>

namespace {

// The move pattern takes an optional piece letter, one optional file or rank, an optional x and a
// target square, so Nbd7, exd5 and e4 match, as does castling written with O, o or 0.
struct Patterns
{
    QRegularExpression tag {QStringLiteral("\\[[A-Z]")};
    QRegularExpression strictFen {QStringLiteral("\\s*([rnbqkpRNBQKP1-8]+\\/){7}[rnbqkpRNBQKP1-8]+\\s([b|w])\\s(-|[KQkqA-Ha-h]{1,4})"
                                                 "\\s(-|[a-h][1-8])\\s(\\d+\\s\\d+)\\s*$")};
    QRegularExpression looseFen {QStringLiteral("\\s*([rnbqkpRNBQKP1-8]+\\/){7}[rnbqkpRNBQKP1-8]+.*$")};
    QRegularExpression move {QStringLiteral("\\b[QKRBN]?[a-h1-8]?x?[a-h][1-8]|\\b[O0o]-[O0o]-?[O0o]?")};
};

const Patterns &patterns()
{
    static const Patterns compiled;
    return compiled;
}

ClipboardContent::Type textType(const QString &text)
{
    const Patterns &p = patterns();
    // Tags are tested first because a game with a FEN tag also contains a board field, which the
    // loose pattern would accept.
    if (p.tag.match(text).hasMatch())
        return ClipboardContent::OneGame;
    if (p.strictFen.match(text).hasMatch())
        return ClipboardContent::Position;
    if (p.looseFen.match(text).hasMatch()) {
        // A board field alone proves little, so Board has to accept the text; failing that, it may
        // still count as a game if it contains a move.
        Board board;
        if (board.fromFen(text))
            return ClipboardContent::Position;
        return p.move.match(text).hasMatch() ? ClipboardContent::OneGame : ClipboardContent::None;
    }
    return p.move.match(text).hasMatch() ? ClipboardContent::OneGame : ClipboardContent::None;
}

void putText(QMimeData *data, const QString &type, const QString &text)
{
    data->setData(type, text.toUtf8());
    data->setText(text);
}

} // namespace

const QString &Clipboard::gamesType()
{
    static const QString type = QStringLiteral("application/vnd.tqp-games");
    return type;
}

const QString &Clipboard::pgnType()
{
    static const QString type = QStringLiteral("application/vnd.zerez-pgn");
    return type;
}

const QString &Clipboard::fenType()
{
    static const QString type = QStringLiteral("application/x-chess-fen");
    return type;
}

Clipboard::Clipboard(QObject *parent)
    : QObject(parent)
{ }

ClipboardContent Clipboard::content() const
{
    ClipboardContent content;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return content;
    // The order matters: a small set is copied as a reference, as PGN and as plain text together,
    // and must be recognised as a set and not as one game.
    if (data->hasFormat(gamesType())) {
        const QStringList lines = QString::fromUtf8(data->data(gamesType())).split(QLatin1Char('\n'));
        content.type = ClipboardContent::Games;
        // The line order is that of copy() for a set. A missing line reads as an empty string, or
        // as 0 for the count.
        content.databaseName = lines.value(0);
        content.gameCount = lines.value(1).toInt();
        content.databaseFile = lines.value(2);
        content.gameSet = lines.value(3);
    } else if (data->hasFormat(fenType())) {
        content.type = ClipboardContent::Position;
    } else if (data->hasFormat(pgnType())) {
        content.type = ClipboardContent::OneGame;
    } else if (data->hasText()) {
        content.type = textType(data->text());
    }
    return content;
}

void Clipboard::configurePasteAction(QAction *action, Database *target) const
{
    const ClipboardContent held = content();
    // QFileInfo compares the files and not the spelling of their paths. Without a target nothing
    // counts as the same database, so a games reference stays enabled.
    const bool sameDatabase = held.type == ClipboardContent::Games && target
        && QFileInfo(held.databaseFile) == QFileInfo(target->filename());
    action->setEnabled(held.type != ClipboardContent::None && !sameDatabase);
    if (sameDatabase)
        action->setText(tr("Cannot paste into the same database"));
    else if (held.type == ClipboardContent::None)
        action->setText(tr("No chess content in clipboard"));
    else if (held.type == ClipboardContent::Games)
        action->setText(tr("Paste %Ln games from %1 database", nullptr, held.gameCount).arg(held.databaseName));
    else if (held.type == ClipboardContent::OneGame)
        action->setText(tr("Paste game from clipboard"));
    else
        action->setText(tr("Paste position from clipboard"));
}

void Clipboard::configureMergeAction(QAction *action) const
{
    const bool oneGame = content().type == ClipboardContent::OneGame;
    action->setEnabled(oneGame);
    action->setText(oneGame ? tr("&Merge with current game") : tr("No single game to merge"));
}

QString Clipboard::gamePgn(const Game &game)
{
    FormatPgn format;
    format.setMaxLineLength(0);
    return format.saveGame(game);
}

void Clipboard::copy(const Game &game)
{
    auto *data = new QMimeData;
    putText(data, pgnType(), gamePgn(game));
    QGuiApplication::clipboard()->setMimeData(data);
}

void Clipboard::copy(const GameSet &games)
{
    Database *database = games.database();
    // A set without a database cannot be referred to; the clipboard keeps what it held.
    if (!database)
        return;
    auto *data = new QMimeData;
    const QString reference = QStringList({database->name(), QString::number(games.size()), database->filename(),
                                              games.toString(QStringLiteral("GameSet("), QStringLiteral(")"))})
                                  .join(QLatin1Char('\n'));
    data->setData(gamesType(), reference.toUtf8());
    // A set of 100 games still gets the PGN text, one of 101 carries the reference alone.
    if (games.size() <= maxPgnGames) {
        QString text;
        text.reserve(int(games.size()) * 1000);
        // One read of the set's games, all columns, in the set's order.
        DatabaseQuery query = database->gameList(DatabaseQuery::AllColumns, games, DatabaseQuery::SetOrder);
        while (query.next())
            text += gamePgn(query.game());
        putText(data, pgnType(), text);
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

void Clipboard::copyPosition(const QString &fen)
{
    auto *data = new QMimeData;
    putText(data, fenType(), fen);
    QGuiApplication::clipboard()->setMimeData(data);
}

void Clipboard::copyMoves(const Game &game)
{
    FormatPgn format;
    format.setMaxLineLength(0);
    QGuiApplication::clipboard()->setText(format.saveMoves(Game::copyMoves(game)));
}

void Clipboard::copyImage(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

bool Clipboard::readPgn(const QString &text, Game *game) const
{
    // Pasted text is tried in more than one reading: what one cannot read is no error.
    PgnImport reader;
    reader.setVerbose(false);
    return reader.parseGame(game, text);
}

bool Clipboard::readText(const QString &text, Game *game) const
{
    PgnPreparser preparser(text);
    return readPgn(preparser.parsed(), game);
}

bool Clipboard::parsePgn(const QString &text)
{
    Game game;
    if (!readPgn(text, &game))
        return false;
    m_game = game;
    return true;
}

bool Clipboard::parseText(const QString &text)
{
    Game game;
    if (!readText(text, &game))
        return false;
    m_game = game;
    return true;
}

bool Clipboard::parseGame(const QString &pasted)
{
    const QString text = pasted.trimmed();
    Game pgn;
    const bool readAsPgn = readPgn(text, &pgn);
    // Text that opens with a tag is treated as PGN and nothing else: the free-text reading is not
    // tried, even when the PGN reading fails. The trimming above keeps leading blanks from hiding
    // the bracket.
    if (text.startsWith(QLatin1Char('['))) {
        if (readAsPgn)
            m_game = pgn;
        return readAsPgn;
    }
    Game free;
    const bool readAsText = readText(text, &free);
    // On equal length the PGN reading stays: 12 plies against 12 keep it, 15 free-text plies
    // against 12 replace it.
    if (readAsPgn) {
        // The free-text reading wins only with more main-line plies.
        m_game = readAsText && free.plyCount() > pgn.plyCount() ? free : pgn;
        return true;
    }
    if (readAsText) {
        m_game = free;
        return true;
    }
    // Reached when both readings of the original text have failed, so a translation cannot
    // displace a game that was readable as it stood.
    const QString translated = LocalizedMoveFormatter().translate(text);
    if (parseText(translated))
        return true;
    return parsePgn(text);
}

bool Clipboard::appendTo(const Game &game, const QString &text)
{
    // A bracket anywhere suggests a tagged game, which must not be taken as a continuation of the
    // given one.
    if (text.contains(QLatin1Char('[')))
        return false;
    return parseMoves(game, text);
}

bool Clipboard::parseMoves(const Game &game, const QString &text)
{
    // Moves go onto a copy, so if reading fails partway neither the caller's game nor m_game is
    // left with half of them.
    Game copy(game);
    PgnImport reader;
    if (!reader.appendMoves(&copy, text))
        return false;
    m_game = copy;
    return true;
}

bool Clipboard::parsePosition(const QString &fen)
{
    Board board;
    // The FEN has to be readable and the position valid. Both checks come before the clear, so a
    // rejected FEN does not cost the game held.
    if (!board.fromFen(fen) || board.validate() != Board::Valid)
        return false;
    m_game.clear();
    m_game.setStartingBoard(board);
    return true;
}
