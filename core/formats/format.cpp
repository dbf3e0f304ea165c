/*
 * Walks a game tree, turns it into text and drives that walk for single games, strings, streams
 * and files. The walk asks the virtual hooks for each piece and passes it to write, which appends
 * to m_output and keeps the line position in m_column. Both are state of the object, so the
 * drivers reset them before a game, and one writer cannot format two games at once. Sets of games
 * pass through writeStream, on the calling thread or, when gameWriter supplies at least two
 * writers, on a pool. A file replaces its target only after the whole run has succeeded.
 */
#include "format.h"

#include "gamesource.h"

#include <nagset.h>
#include <pgncomment.h>
#include <taglist.h>

#include <progressoperation.h>

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#include <QSemaphore>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <utility>

Format::Format(QObject *parent)
    : QObject(parent)
{ }

// ---- Default hooks

void Format::initializeGame(Game *) { }

QString Format::formatVariationStart(int, int) const
{
    return QStringLiteral("(");
}

QString Format::formatVariationEnd(int) const
{
    return QStringLiteral(")");
}

QString Format::formatMove(const QString &move, unsigned short, int, int) const
{
    // One buffer for every move: the text returned is appended and dropped before the next.
    m_formattedMove.resize(0);
    // The leading space is a separator for write, which drops it after a line break.
    m_formattedMove += QLatin1Char(' ');
    m_formattedMove += move;
    return m_formattedMove;
}

QString Format::formatNags(const NagSet &nags, bool) const
{
    return nags.toString(NagSet::Plain);
}

QString Format::formatComment(const QString &comment, unsigned short, int, const QString &)
{
    return comment;
}

QString Format::formatPrecomment(const QString &comment, unsigned short node, int depth, const QString &fen)
{
    // A subclass that overrides only formatComment gets its precomments treated the same way
    // through this call.
    return formatComment(comment, node, depth, fen);
}

QString Format::formatResult(const QString &result) const
{
    // The first line break ends the move text, the second leaves a blank line before the next
    // game.
    return QStringLiteral(" %1\n\n").arg(result);
}

QString Format::formatPreamble() const
{
    return QString();
}

QString Format::formatPostamble() const
{
    return QString();
}

bool Format::containsDiagram(const QString &) const
{
    return false;
}

bool Format::isVerbatim(const QString &) const
{
    return false;
}

bool Format::interruptsMoves(const QString &comment) const
{
    return !PgnComment::text(comment).isEmpty();
}

// ---- Single games

QString Format::saveGame(const Game &game)
{
    // A column left over from an earlier call would make the first words wrap too early.
    m_output.clear();
    m_column = 0;
    // The walk moves the current position and initializeGame receives a changeable game, so the
    // work is done on a copy.
    Game copy(game);
    write(formatPreamble(), Wrap);
    writeGame(&copy);
    write(formatPostamble(), Wrap);
    return m_output;
}

QString Format::saveMoves(const Game &game)
{
    // Unlike saveGame, this path calls neither initializeGame nor formatHeader, and a precomment
    // gets an empty fen even if it asks for a diagram.
    m_output.clear();
    m_column = 0;
    Game copy(game);
    copy.goToStart();
    write(formatPreamble(), Wrap);
    const QString precomment = copy.precomment();
    if (!precomment.isEmpty())
        writeComment(formatPrecomment(precomment, copy.current(), 0, QString()));
    writeLine(&copy);
    write(formatResult(copy.tag(TagResult)), Wrap);
    write(formatPostamble(), Wrap);
    return m_output.trimmed();
}

// ---- The walk

namespace {

// Appends the move number and its dots to a move's text.
void appendMoveNumber(QString &text, int number, QLatin1StringView dots)
{
    // Sixteen characters hold any 32-bit int with its sign (eleven at most), so to_chars cannot
    // run out of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text += QLatin1StringView(digits, end - digits);
    text += dots;
}

} // namespace

// Appends one game from header to result and leaves it at the end of its main line. It does not
// clear the output: callers do that first.
void Format::writeGame(Game *game)
{
    // Runs before formatHeader, so a subclass can prepare what its header shows, as FormatEpub
    // does with its game count.
    initializeGame(game);
    // NoWrap keeps the header's own line breaks and sets the column to 0 for the moves that
    // follow.
    write(formatHeader(game->tags()), NoWrap);
    game->goToStart();
    const QString precomment = game->precomment();
    if (!precomment.isEmpty()) {
        // The empty fen tells the hook that no diagram is wanted.
        const QString fen = containsDiagram(precomment) ? game->position().toFen() : QString();
        writeComment(formatPrecomment(precomment, game->current(), game->depth(), fen));
    }
    writeLine(game);
    write(formatResult(game->tag(TagResult)), Wrap);
}

void Format::writeLine(Game *game)
{
    writeLine(game, game->depth());
}

// Writes from the current position to the end of the line. Each round writes the next move, then
// the variations that replace it, and only then steps forward: 2.Nf3, the variation 2.f4, then
// 2...Nc6.
void Format::writeLine(Game *game, int depth)
{
    while (!game->atLineEnd()) {
        writeMove(game, NextMove, depth);
        const int count = game->variationCount();
        const QList<unsigned short> variations = game->variations();
        if (count != 0 && !variations.isEmpty()) {
            // Bit 4 marks the first variation, bit 2 a choice of two or more. Three variations get
            // 6, 2 and 2; a single one gets 4.
            int flags = 4 | (count >= 2 ? 2 : 0);
            for (const unsigned short variation : variations) {
                // Entering makes the variation's first move the current one, which is why it is
                // written in PreviousMove mode and the recursion continues behind it.
                game->enterVariation(variation);
                write(formatVariationStart(depth + 1, flags), Wrap);
                writeMove(game, PreviousMove, depth + 1);
                writeLine(game, depth + 1);
                write(formatVariationEnd(depth + 1), Wrap);
                // Returns to the branching point: the next variation is entered from there, and
                // forward below has to follow this line.
                game->exitVariation();
                flags &= 2;
            }
        }
        game->forward(1);
    }
}

void Format::writePrecomment(Game *game, unsigned short node, const Board &after, int depth)
{
    const QString precomment = game->precomment(node);
    if (precomment.isEmpty())
        return;
    const QString fen = containsDiagram(precomment) ? after.toFen() : QString();
    writeComment(formatPrecomment(precomment, node, depth, fen));
}

void Format::writeMove(Game *game, NextPreviousMove mode)
{
    writeMove(game, mode, game->depth());
}

// Writes one move with its precomment, number, NAGs and comment, without moving the game. NextMove
// takes the move about to be played from the current position, PreviousMove the move that has just
// led to it.
void Format::writeMove(Game *game, NextPreviousMove mode, int depth)
{
    unsigned short node;
    // This alias collects the number and then the move behind it, so formatMove receives both as
    // one text, such as 12...Nf6.
    QString &number = m_moveText;
    number.resize(0);
    if (mode == PreviousMove) {
        node = game->current();
        writePrecomment(game, node, game->position(), depth);
        // The move has already been played, so White to move means that Black made it and the
        // counter has gone up: 13 - 1 gives "12...".
        if (game->sideToMove() == White)
            appendMoveNumber(number, game->moveNumber() - 1, QLatin1StringView("..."));
        else
            appendMoveNumber(number, game->moveNumber(), QLatin1StringView("."));
        game->appendNodeSan(node, number);
    } else {
        node = game->nextMove();
        // Precomments are written on every node, not only at the start of a variation;
        // one in front of a Black move calls for the move number like a comment does.
        const bool precommented = !game->precomment(node).isEmpty();
        writePrecomment(game, node, game->position(), depth);
        if (game->sideToMove() == White) {
            appendMoveNumber(number, game->moveNumber(), QLatin1StringView("."));
        } else {
            const unsigned short current = game->current();
            // Black's move repeats the number only where the connection to White's move is broken:
            // at the start of the game, after a precomment or an interrupting comment, or after
            // variations on White's move. Otherwise it stands bare.
            const bool interrupted = current == 0 || precommented
                || interruptsMoves(commentText(*game, current, m_previousComment))
                || (!game->atLineStart() && game->variationCount(game->previousMove()) != 0);
            if (interrupted)
                appendMoveNumber(number, game->moveNumber(), QLatin1StringView("..."));
        }
        game->appendNodeSan(node, number);
    }

    // Bit 1 marks the start of a line, bit 2 a start whose branching point has at least two
    // variations, so a variation with a sibling gets 3. In NextMove mode only node 1 gets bit 1.
    int flags;
    if (game->atLineStart(node) && node != 0 && mode == PreviousMove) {
        flags = 1;
        if (game->variationCount(game->previousMove(node)) >= 2)
            flags |= 2;
    } else {
        flags = node == 1 ? 1 : 0;
    }
    write(formatMove(number, node, depth, flags), Wrap);

    const NagSet nags = game->nags(node);
    if (nags.nagCount() != 0)
        write(formatNags(nags, depth == 0), Wrap);

    const QString &comment = commentText(*game, node, m_comment);
    if (!comment.isEmpty()) {
        QString fen;
        // The position after the move, made only for a diagram: most moves need none.
        if (containsDiagram(comment)) {
            // In NextMove mode the game still stands before the move, so the move is played on a
            // copy of the board. In PreviousMove mode the position already includes it.
            Board after = game->position();
            if (mode == NextMove)
                after.doMove(game->move(node));
            fen = after.toFen();
        }
        writeComment(formatComment(comment, node, depth, fen));
    }
}

// UTF-8 text never needs more UTF-16 units than it has bytes ("Zürich" has 7 bytes and 6 units),
// so the first resize gives room enough and the second cuts to what was written. The result refers
// to the buffer and lasts until its next use, hence separate buffers for this move's comment and
// the previous one.
const QString &Format::commentText(const Game &game, unsigned short node, QString &buffer)
{
    const QByteArrayView bytes = game.commentUtf8(node);
    buffer.resize(bytes.size());
    const QChar *end = QStringDecoder(QStringDecoder::Utf8).appendToBuffer(buffer.data(), bytes);
    buffer.resize(end - buffer.constData());
    return buffer;
}

void Format::writeComment(const QString &formatted)
{
    if (isVerbatim(formatted)) {
        // Keeps the separator rule of the wrapped form, then appends the text unbroken.
        if (m_column > 0 && !m_output.isEmpty() && !m_output.endsWith(QLatin1Char(' ')))
            m_output += QLatin1Char(' ');
        QStringView text = formatted;
        // The separator is settled above; a leading space kept here would double it.
        if (text.startsWith(QLatin1Char(' ')))
            text = text.mid(1);
        m_output += text;
        // After a final line break the next piece starts at column 0, so no separator is put in
        // front of it.
        m_column = text.endsWith(QLatin1Char('\n')) ? 0 : m_column + int(text.size());
        return;
    }
    write(formatted, Wrap);
}

// ---- The line writer

void Format::write(QStringView text, WrapMode mode)
{
    // A line length of 0 turns wrapping off for every piece, whatever mode the caller asks for.
    if (mode == NoWrap || m_maxLineLength == 0) {
        if (m_output.endsWith(QLatin1Char('\n')) && text.startsWith(QLatin1Char(' ')))
            m_output += text.mid(1);
        else
            m_output += text;
        m_column = 0;
        return;
    }

    const int limit = m_maxLineLength;
    const auto endsWithSpace = [this] { return !m_output.isEmpty() && m_output.back().isSpace(); };
    // Adds the space between two words of the same text. The first word starts at 0 or 1 and gets
    // none here: its leading space is handled below, and a text without one joins directly to what
    // was written before, as a closing bracket must.
    const auto separator = [&](qsizetype start) {
        if (start >= 2 && m_column > 0 && !endsWithSpace()) {
            m_output += QLatin1Char(' ');
            ++m_column;
        }
    };

    if (text.startsWith(QLatin1Char(' ')) && m_column > 0 && !m_output.isEmpty()
        && !m_output.endsWith(QLatin1Char(' '))) {
        m_output += QLatin1Char(' ');
        ++m_column;
    }

    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            const QStringView word = text.mid(start, i - start);
            // A leading or doubled space gives an empty word; skipping it folds runs of spaces
            // into one.
            if (!word.isEmpty()) {
                const int w = int(word.size());
                // The separator is not part of this sum, so a line can reach the limit itself. At
                // limit 80 and column 75 a word of 4 passes as 79 and ends at 80 with its space,
                // while a word of 5 moves to the next line. Words are never split, however long.
                if (m_column + w >= limit) {
                    m_output += QLatin1Char('\n');
                    m_output += word;
                    m_column = w;
                } else {
                    separator(start);
                    m_output += word;
                    m_column += w;
                }
            }
            start = i + 1;
        } else if (c == QLatin1Char('\n')) {
            // A line break in the text is kept, and the word in front of it is written without the
            // length test.
            const QStringView word = text.mid(start, i - start);
            if (!m_output.isEmpty() && !m_output.back().isSpace() && !word.isEmpty()
                && !word.front().isSpace())
                m_output += QLatin1Char(' ');
            m_output += word;
            m_output += QLatin1Char('\n');
            m_column = 0;
            start = i + 1;
        }
    }
    // The last word has no space behind it, so it is still pending when the loop ends.
    const QStringView rest = text.mid(start);
    if (!rest.isEmpty()) {
        const int r = int(rest.size());
        if (m_column + r >= limit) {
            m_output += QLatin1Char('\n');
            m_column = 0;
        } else {
            separator(start);
        }
        m_output += rest;
        m_column += r;
    }
}

// ---- Sets of games

namespace {

// Games the writer threads share out at a time: enough to keep the threads busy while the
// next games are read and to make the hand-overs few (on a busy machine each waits for a
// thread to be scheduled), few enough to keep memory small.
constexpr int ParallelBatch = 1024;
// Sets smaller than this are written on the calling thread alone.
constexpr int ParallelFrom = 256;
// A background export leaves a processor to the rest of the application; past eight
// writers the one thread that reads the games sets the pace.
constexpr int MaxWriterThreads = 8;

} // namespace

std::unique_ptr<Format> Format::gameWriter() const
{
    // A null writer makes writeStream stop collecting writers and stay on the calling thread.
    return nullptr;
}

QString Format::writtenGame(Game *game)
{
    m_output.clear();
    m_column = 0;
    writeGame(game);
    // Moves the text out without copying it and leaves an empty output behind.
    return std::exchange(m_output, QString());
}

QByteArray Format::writtenBytes(Game *game)
{
    // Only the UTF-8 copy leaves the writer, so resize(0) can keep the allocation that clear would
    // give up.
    m_output.resize(0);
    m_column = 0;
    writeGame(game);
    return m_output.toUtf8();
}

// Writes the preamble, the games in source order and the postamble. On false the stream holds a
// partial text without postamble, which the caller must discard.
bool Format::writeStream(QTextStream *stream, const GameSource &games, ProgressOperation *operation)
{
    *stream << formatPreamble();
    const std::unique_ptr<GameSource::Reader> rows = games.reader();
    std::vector<std::unique_ptr<Format>> writers;
    // With 16 processors the cap gives 8 writers, with 4 there are 3. With 2 there is one, which
    // is too few for the parallel path below.
    const int threads = std::min(QThread::idealThreadCount() - 1, MaxWriterThreads);
    for (int i = 0; i < threads && games.size() > ParallelFrom; ++i) {
        std::unique_ptr<Format> writer = gameWriter();
        if (!writer)
            break;
        writers.push_back(std::move(writer));
    }
    if (writers.size() > 1) {
        if (!writeInParallel(stream, *rows, writers, operation))
            return false;
    } else {
        Game game;
        while (rows->next(&game)) {
            *stream << replaced(writtenGame(&game));
            if (operation) {
                // Tested after each game here, but only once per batch in the parallel path.
                if (operation->isCancelled()) {
                    setErrorString(tr("The export was cancelled."));
                    return false;
                }
                operation->nextStep();
            }
        }
    }
    *stream << formatPostamble();
    m_output.clear();
    return true;
}

// Three batches take turns: while the writers format one, this thread writes out the one
// formatted before and reads the next.
bool Format::writeInParallel(QTextStream *stream, GameSource::Reader &rows,
    std::vector<std::unique_ptr<Format>> &writers, ProgressOperation *operation)
{
    // Games whose text is not replaced go to the file as the writers' UTF-8 bytes, the
    // encoding of the stream, without passing through it.
    QIODevice *const device
        = m_replacement || stream->encoding() != QStringConverter::Utf8 || stream->generateByteOrderMark()
        ? nullptr
        : stream->device();
    // Text still held in the stream, such as the preamble, must reach the device before bytes are
    // written past the stream. A stream over a string has no device, so its games go through the
    // stream as text.
    if (device)
        stream->flush();
    // Slot i of the vectors ties together a game, the function that completes it and its formatted
    // result. The tasks draw distinct indices from taken, so no two touch the same slot and no
    // lock is needed.
    struct Batch
    {
        std::vector<Game> games = std::vector<Game>(ParallelBatch);
        std::vector<std::function<void(Game *)>> finish = std::vector<std::function<void(Game *)>>(ParallelBatch);
        std::vector<QString> texts = std::vector<QString>(ParallelBatch);
        std::vector<QByteArray> bytes = std::vector<QByteArray>(ParallelBatch);
        int count = 0;
        // The next game a writer takes: the games go to whichever writer is free.
        std::atomic<int> taken = 0;
    };
    // Refills a batch on the calling thread, the only one that uses rows. No task may be working
    // on the batch at that time, since count and taken are reset. A count of 0 ends the main loop.
    const auto read = [&rows](Batch &batch) {
        batch.count = 0;
        batch.taken = 0;
        while (batch.count < ParallelBatch && rows.next(&batch.games[batch.count], &batch.finish[batch.count]))
            ++batch.count;
    };
    // The pool keeps its threads for the whole run; each task says when it is done.
    QThreadPool pool;
    const int stride = int(writers.size());
    pool.setMaxThreadCount(stride);
    QSemaphore formatted;
    // Starts one task for each writer. Writers keep buffers between moves, so a writer must belong
    // to one running task only; the acquire in the main loop keeps two batches from being
    // formatted at once.
    const auto format = [&](Batch &batch) {
        for (int w = 0; w < stride; ++w) {
            pool.start([&batch, &formatted, writer = writers[w].get(), device] {
                // The increment hands out each index once. With 1024 games and 3 writers the tasks
                // finally draw 1024, 1025 and 1026 and stop, so taken ends above count.
                for (int i = batch.taken++; i < batch.count; i = batch.taken++) {
                    // Work that the reader left for later is done here, on the writer's thread; an
                    // empty function means there is none.
                    if (batch.finish[i])
                        batch.finish[i](&batch.games[i]);
                    if (device)
                        batch.bytes[i] = writer->writtenBytes(&batch.games[i]);
                    else
                        batch.texts[i] = writer->writtenGame(&batch.games[i]);
                    // Frees the game as soon as its text exists, so a formatted batch holds only
                    // the results.
                    batch.games[i] = Game();
                }
                // This has to come last: once all permits are acquired, the calling thread may
                // write out and refill the batch.
                formatted.release();
            });
        }
    };
    // Runs on the calling thread in index order, so the games keep the order of the source
    // whichever writer finished first, and the replacement function sees them in that order too.
    const auto output = [&](Batch &batch) {
        for (int i = 0; i < batch.count; ++i) {
            if (device) {
                device->write(batch.bytes[i]);
                batch.bytes[i] = QByteArray();
            } else {
                *stream << replaced(std::move(batch.texts[i]));
                batch.texts[i] = QString();
            }
        }
        if (!operation)
            return true;
        if (operation->isCancelled()) {
            setErrorString(tr("The export was cancelled."));
            return false;
        }
        operation->nextSteps(batch.count);
        return true;
    };
    Batch batches[3];
    Batch *written = nullptr;
    int current = 0;
    read(batches[current]);
    // Round one formats batch 0 and reads 1; round two formats 1, writes 0 and reads 2; round
    // three formats 2, writes 1 and reads into 0, which is free again.
    while (batches[current].count > 0) {
        Batch &batch = batches[current];
        format(batch);
        const bool going = !written || output(*written);
        const int next = (current + 1) % 3;
        if (going)
            read(batches[next]);
        // Waits even when the run was cancelled, because the tasks refer to the batches and to
        // locals of this function.
        formatted.acquire(stride);
        if (!going)
            return false;
        written = &batch;
        current = next;
    }
    // The loop ends with the last formatted batch still unwritten; written is null when the source
    // gave no game at all.
    return !written || output(*written);
}

bool Format::saveToFile(const GameSource &games, const QString &fileName, ProgressOperation *operation)
{
    m_errorString.clear();
    const QString blocked = games.readBlockReason();
    if (!blocked.isEmpty()) {
        // The rows would be missing: never replace a file with such an empty result.
        setErrorString(blocked);
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setErrorString(tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString()));
        return false;
    }
    QTextStream stream(&file);
    if (!writeStream(&stream, games, operation)) {
        // Drops the temporary file, so an existing target keeps its contents.
        file.cancelWriting();
        return false;
    }
    // The stream's buffer must reach the file before commit. A failed write to the file also makes
    // commit fail, which covers the bytes that went past the stream.
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        setErrorString(tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString()));
        return false;
    }
    return true;
}

bool Format::saveDatabase(const GameSource &games, const QString &fileName, const QString &description)
{
    ProgressOperation operation(games.owner(), description, games.size(),
        ProgressOperation::NotCancellable | ProgressOperation::ProcessEvents);
    const bool saved = saveToFile(games, fileName, &operation);
    // Called after a failure as well, whereas saveFilter finishes its operation only after
    // success.
    operation.finish();
    return saved;
}

bool Format::saveFilter(const GameSource &games, const QString &fileName, const QString &description)
{
    ProgressOperation operation(games.owner(), description, games.size());
    const bool saved = saveToFile(games, fileName, &operation);
    if (saved)
        operation.finish();
    return saved;
}

QString Format::filterToString(const GameSource &games, const QString &description)
{
    m_errorString.clear();
    const QString blocked = games.readBlockReason();
    if (!blocked.isEmpty()) {
        setErrorString(blocked);
        return QString();
    }
    ProgressOperation operation(games.owner(), description, games.size());
    QString text;
    QTextStream stream(&text, QIODevice::WriteOnly);
    if (!writeStream(&stream, games, &operation))
        return QString();
    stream.flush();
    operation.finish();
    // A null text stands for failure, so a successful but empty result is made non-null.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}
