#include "importpipeline.h"

#include <abstractimport.h>
#include <pgnimport.h>
#include <pgntokenizer.h>
#include <textbuffer.h>

#include <QFile>
#include <QThread>

#include <algorithm>

namespace {

// The length of the line end (a line feed, a carriage return, or both in that order) that
// ends just before `at`; 0 when the byte before `at` ends no line.
qsizetype lineEndBefore(QByteArrayView bytes, qsizetype at)
{
    if (at < 1)
        return 0;
    const char last = bytes.at(at - 1);
    if (last == '\r')
        return 1;
    if (last != '\n')
        return 0;
    return at >= 2 && bytes.at(at - 2) == '\r' ? 2 : 1;
}

// Whether the line that ends at `end` ends with a game's result, as in files that write
// games without blank lines between them.
bool lineEndsWithResult(QByteArrayView bytes, qsizetype end)
{
    while (end > 0 && (bytes.at(end - 1) == ' ' || bytes.at(end - 1) == '\t'))
        --end;
    for (const char *result : {"1-0", "0-1", "1/2-1/2", "*"}) {
        const QByteArrayView text(result);
        const qsizetype from = end - text.size();
        if (from < 0 || bytes.sliced(from, text.size()) != text)
            continue;
        return from == 0 || lineEndBefore(bytes, from) > 0 || PgnTokenizer::isSpace(bytes.at(from - 1));
    }
    return false;
}

} // namespace

qsizetype ImportPipeline::findCut(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype at = bytes.indexOf('[', qMax<qsizetype>(from, 1)); at > 0;
         at = bytes.indexOf('[', at + 1)) {
        const qsizetype lineEnd = lineEndBefore(bytes, at);
        if (lineEnd == 0)
            continue;
        // After a blank line, or after a line that ends a game.
        const qsizetype previousEnd = at - lineEnd;
        if (lineEndBefore(bytes, previousEnd) > 0 || lineEndsWithResult(bytes, previousEnd))
            return at;
    }
    return -1;
}

ImportPipeline::ImportPipeline(AbstractImport *importer, qsizetype runSize)
    : m_importer(importer)
    , m_runSize(qMax<qsizetype>(1, runSize))
{
    // Only the PGN reader itself: the runs are read by readers of its own kind.
    if (importer->metaObject() == &PgnImport::staticMetaObject) {
        auto *pgn = static_cast<PgnImport *>(importer);
        if (pgn->readsFile())
            m_pgn = pgn;
    }
    if (m_pgn) {
        m_overwriteEco = m_pgn->overwriteEco();
        m_chunkedPath = m_pgn->readPath();
    }
    start(m_pgn != nullptr);
}

ImportPipeline::~ImportPipeline()
{
    stop();
}

void ImportPipeline::start(bool chunked)
{
    int encoders = 0;
    if (chunked) {
        // The reading thread only cuts the file: the writing thread keeps a processor.
        encoders = std::clamp(QThread::idealThreadCount() - 1, 1, 8);
        m_maxInFlight = 2 * encoders + 2;
        m_threads.emplace_back([this] { readChunks(); });
    } else {
        // The reading and the writing thread keep a processor each.
        encoders = std::clamp(QThread::idealThreadCount() - 2, 1, 4);
        m_maxInFlight = 4 * encoders + 4;
        m_threads.emplace_back([this] { read(m_importer); });
    }
    for (int i = 0; i < encoders; ++i)
        m_threads.emplace_back([this] { encode(); });
}

void ImportPipeline::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

bool ImportPipeline::submit(std::unique_ptr<Batch> batch)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopping || m_inFlight < m_maxInFlight; });
    if (m_stopping)
        return false;
    batch->number = m_nextNumber++;
    ++m_inFlight;
    m_toEncode.push_back(std::move(batch));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void ImportPipeline::read(AbstractImport *importer)
{
    auto batch = std::make_unique<Batch>();
    batch->games.reserve(batchSize);
    while (!m_stopping) {
        const bool more = importer->hasNext();
        if (more)
            batch->games.append(importer->next());
        batch->progress = importer->progress();
        if (more && batch->games.size() < batchSize)
            continue;
        batch->last = !more;
        if (!submit(std::move(batch)) || !more)
            break;
        batch = std::make_unique<Batch>();
        batch->games.reserve(batchSize);
    }
    {
        std::lock_guard lock(m_mutex);
        m_readerDone = true;
    }
    m_changed.notify_all();
}

void ImportPipeline::readChunks()
{
    QFile file(m_chunkedPath);
    bool atEnd = !file.open(QIODevice::ReadOnly);
    const qint64 size = atEnd ? 0 : file.size();
    QByteArray pending;
    qint64 offset = 0;
    qint64 line = 1;
    while (!m_stopping) {
        qsizetype cut = findCut(pending, m_runSize);
        while (cut < 0 && !atEnd && pending.size() <= maxRunSize()) {
            const qsizetype searched = pending.size();
            const QByteArray more = file.read(m_runSize);
            if (more.isEmpty())
                atEnd = true;
            pending.append(more);
            cut = findCut(pending, qMax(m_runSize, searched));
        }
        auto batch = std::make_unique<Batch>();
        batch->chunk = true;
        batch->offset = offset;
        batch->line = line;
        if (cut < 0 && !atEnd) {
            // No place to cut within the bound: from here the importer streams the file.
            batch->stream = true;
            submit(std::move(batch));
            break;
        }
        if (cut < 0) {
            batch->text = std::move(pending);
            pending = QByteArray();
            batch->last = true;
        } else {
            batch->text = pending.left(cut);
            pending.remove(0, cut);
        }
        offset += batch->text.size();
        // A run ends before a "[", never inside a line end.
        line += TextBuffer::countLineEnds(batch->text);
        batch->end = offset;
        batch->endLine = line;
        batch->progress = size > 0 ? int(qMin<qint64>(100, offset * 100 / size)) : 100;
        const bool last = batch->last;
        if (!submit(std::move(batch)) || last)
            break;
    }
    {
        std::lock_guard lock(m_mutex);
        m_readerDone = true;
    }
    m_changed.notify_all();
}

void ImportPipeline::encode()
{
    // Made on first need on this thread, which alone uses it.
    std::unique_ptr<PgnImport> parser;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_toEncode.empty() || m_readerDone; });
        if (m_stopping || (m_toEncode.empty() && m_readerDone))
            return;
        std::unique_ptr<Batch> batch = std::move(m_toEncode.front());
        m_toEncode.erase(m_toEncode.begin());
        std::vector<std::unique_ptr<Batch>> spent;
        spent.swap(m_spent);
        lock.unlock();
        spent.clear();
        if (batch->chunk && !batch->stream) {
            if (!parser) {
                parser = std::make_unique<PgnImport>();
                parser->setVerbose(false);
                parser->setOverwriteEco(m_overwriteEco);
            }
            batch->clean = parser->readChunk(batch->text, &batch->games);
            batch->text = QByteArray();
        }
        batch->stored.reserve(batch->games.size());
        for (const Game &game : std::as_const(batch->games))
            batch->stored.append(StoredGame::from(game));
        batch->games.clear();
        lock.lock();
        m_encoded.emplace(batch->number, std::move(batch));
        m_changed.notify_all();
    }
}

void ImportPipeline::fallBack(const Batch &batch)
{
    stop();
    m_toEncode.clear();
    m_encoded.clear();
    m_inFlight = 0;
    m_nextNumber = 0;
    m_nextToHand = 0;
    m_readerDone = false;
    m_stopping = false;
    m_pgn->resumeAt(batch.offset, batch.line, m_chunkGames);
    m_pgn = nullptr;
    start(false);
}

bool ImportPipeline::next(StoredGame *game)
{
    while (!m_current || m_position >= m_current->stored.size()) {
        if (m_ended || (m_current && m_current->last)) {
            m_ended = true;
            return false;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_encoded.count(m_nextToHand) > 0; });
        std::unique_ptr<Batch> batch = std::move(m_encoded.at(m_nextToHand));
        m_encoded.erase(m_nextToHand++);
        --m_inFlight;
        if (m_current)
            m_spent.push_back(std::move(m_current));
        lock.unlock();
        m_changed.notify_all();
        m_position = 0;
        if (batch->chunk && (batch->stream || !batch->clean)) {
            fallBack(*batch);
            continue;
        }
        if (batch->chunk) {
            m_chunkGames += int(batch->stored.size());
            // The importer then stands where the file ends, as if it had read it all.
            if (batch->last)
                m_pgn->resumeAt(batch->end, batch->endLine, m_chunkGames);
        }
        m_progress = batch->progress;
        m_current = std::move(batch);
    }
    *game = std::move(m_current->stored[m_position++]);
    return true;
}
