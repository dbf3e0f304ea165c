#include "importpipeline.h"

#include <abstractimport.h>
#include <multipleimport.h>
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
    const auto *many = qobject_cast<MultipleImport *>(importer);
    for (AbstractImport *file : many ? many->importers() : QList<AbstractImport *> {importer}) {
        Source source;
        source.importer = file;
        // Only the PGN reader itself: the runs are read by readers of its own kind.
        if (file->metaObject() == &PgnImport::staticMetaObject) {
            auto *pgn = static_cast<PgnImport *>(file);
            if (pgn->readsFile()) {
                source.pgn = pgn;
                source.path = pgn->readPath();
                source.overwriteEco = pgn->overwriteEco();
            }
        }
        m_sources.push_back(source);
    }
    if (!m_sources.empty())
        start(0, false);
}

ImportPipeline::~ImportPipeline()
{
    stop();
}

void ImportPipeline::start(int first, bool streamFirst)
{
    const bool chunked = m_sources[first].pgn && !streamFirst;
    // The reading thread only cuts a file: the writing thread keeps a processor. A reading
    // thread that parses keeps one too.
    const int encoders = chunked ? std::clamp(QThread::idealThreadCount() - 1, 1, 8)
                                 : std::clamp(QThread::idealThreadCount() - 2, 1, 4);
    m_maxInFlight = chunked ? 2 * encoders + 2 : 4 * encoders + 4;
    m_threads.emplace_back([this, first, streamFirst] { produce(first, streamFirst); });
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

int ImportPipeline::progressOf(int source, int percent) const
{
    return (source * 100 + percent) / int(m_sources.size());
}

void ImportPipeline::produce(int first, bool streamFirst)
{
    for (int source = first; source < int(m_sources.size()) && !m_stopping; ++source) {
        const bool going = m_sources[source].pgn && !(source == first && streamFirst) ? readChunks(source)
                                                                                       : read(source);
        if (!going)
            break;
    }
    {
        std::lock_guard lock(m_mutex);
        m_readerDone = true;
    }
    m_changed.notify_all();
}

bool ImportPipeline::read(int source)
{
    AbstractImport *importer = m_sources[source].importer;
    const bool lastSource = source + 1 == int(m_sources.size());
    auto batch = std::make_unique<Batch>();
    batch->games.reserve(batchSize);
    while (!m_stopping) {
        const bool more = importer->hasNext();
        if (more)
            batch->games.append(importer->next());
        batch->progress = progressOf(source, importer->progress());
        if (more && batch->games.size() < batchSize)
            continue;
        batch->source = source;
        batch->sourceEnd = !more;
        batch->last = !more && lastSource;
        if (!submit(std::move(batch)))
            return false;
        if (!more)
            return true;
        batch = std::make_unique<Batch>();
        batch->games.reserve(batchSize);
    }
    return false;
}

bool ImportPipeline::readChunks(int source)
{
    QFile file(m_sources[source].path);
    const bool lastSource = source + 1 == int(m_sources.size());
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
        batch->source = source;
        batch->chunk = true;
        batch->offset = offset;
        batch->line = line;
        if (cut < 0 && !atEnd) {
            // No place to cut within the bound: from here the importer streams the file.
            batch->stream = true;
            submit(std::move(batch));
            return false;
        }
        if (cut < 0) {
            batch->text = std::move(pending);
            pending = QByteArray();
            batch->sourceEnd = true;
            batch->last = lastSource;
        } else {
            batch->text = pending.left(cut);
            pending.remove(0, cut);
        }
        offset += batch->text.size();
        // A run ends before a "[", never inside a line end.
        line += TextBuffer::countLineEnds(batch->text);
        batch->end = offset;
        batch->endLine = line;
        batch->progress = progressOf(source, size > 0 ? int(qMin<qint64>(100, offset * 100 / size)) : 100);
        const bool sourceEnd = batch->sourceEnd;
        if (!submit(std::move(batch)))
            return false;
        if (sourceEnd)
            return true;
    }
    return false;
}

namespace {

std::unique_ptr<PgnImport> runParser()
{
    auto parser = std::make_unique<PgnImport>();
    parser->setVerbose(false);
    return parser;
}

} // namespace

bool ImportPipeline::parseRun(PgnImport &parser, Batch &batch) const
{
    const Source &source = m_sources[batch.source];
    parser.setOverwriteEco(source.overwriteEco);
    batch.games.clear();
    batch.clean = parser.readChunk(batch.text, source.path, batch.offset, batch.codePage, &batch.games);
    batch.decided = parser.chunkCodePage();
    batch.stored.clear();
    batch.stored.reserve(batch.games.size());
    for (const Game &game : std::as_const(batch.games))
        batch.stored.append(StoredGame::from(game));
    batch.games.clear();
    // Kept only while the run may have to be read again in another code page.
    if (batch.decided == batch.codePage)
        batch.text = QByteArray();
    return batch.clean;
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
        const Source &source = m_sources[batch->source];
        if (source.codePage != CharsetDecoder::Undecided && batch->number > source.decidedBy)
            batch->codePage = source.codePage;
        std::vector<std::unique_ptr<Batch>> spent;
        spent.swap(m_spent);
        lock.unlock();
        spent.clear();
        if (batch->chunk && !batch->stream) {
            if (!parser)
                parser = runParser();
            parseRun(*parser, *batch);
        } else {
            batch->stored.reserve(batch->games.size());
            for (const Game &game : std::as_const(batch->games))
                batch->stored.append(StoredGame::from(game));
            batch->games.clear();
        }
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
    // The batches read past this one are gone; the numbers go on.
    m_nextToHand = m_nextNumber;
    m_readerDone = false;
    m_stopping = false;
    Source &source = m_sources[batch.source];
    source.pgn->resumeAt(batch.offset, batch.line, source.chunkGames, source.codePage);
    start(batch.source, true);
}

bool ImportPipeline::settleCodePage(Batch &batch)
{
    // Only a run that met the first text of another code page itself has a say.
    if (batch.decided == batch.codePage)
        return true;
    Source &source = m_sources[batch.source];
    if (source.codePage == CharsetDecoder::Undecided) {
        // Every run of the file before this one read as UTF-8: this run decided as the
        // file does.
        std::lock_guard lock(m_mutex);
        source.codePage = batch.decided;
        source.decidedBy = batch.number;
        return true;
    }
    if (batch.decided == source.codePage)
        return true;
    if (!m_rereader)
        m_rereader = runParser();
    batch.codePage = source.codePage;
    return parseRun(*m_rereader, batch);
}

bool ImportPipeline::next(StoredGame *game)
{
    if (m_sources.empty())
        return false;
    while (!m_current || m_position >= m_current->stored.size()) {
        if (m_ended || (m_current && m_current->last)) {
            if (!m_ended) {
                // A multi-file import then stands at its last file's end, as if it had
                // handed out every game itself.
                if (qobject_cast<MultipleImport *>(m_importer))
                    m_importer->hasNext();
                m_ended = true;
            }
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
        if (batch->chunk && (batch->stream || !batch->clean || !settleCodePage(*batch))) {
            fallBack(*batch);
            continue;
        }
        if (batch->chunk) {
            batch->text = QByteArray();
            Source &source = m_sources[batch->source];
            source.chunkGames += int(batch->stored.size());
            // The importer then stands where the file ends, as if it had read it all.
            if (batch->sourceEnd)
                source.pgn->resumeAt(batch->end, batch->endLine, source.chunkGames, source.codePage);
        }
        m_progress = batch->progress;
        m_current = std::move(batch);
    }
    *game = std::move(m_current->stored[m_position++]);
    return true;
}
