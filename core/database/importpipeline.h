// Feeds an import with the games of an importer in their stored form. Reading the
// source (parsing PGN, decoding another database) is sequential, turning each game into
// its records and signature takes longer and is not, and writing rows is again
// sequential: so the importer is driven on a thread of its own, a few threads make the
// stored forms, and the importing thread only writes, all three at once. Games come out
// in the importer's order.
//
// A PGN file is read faster still: the reading thread only cuts it into runs of whole
// games at tags that begin a line after a blank line or after a result, with any line
// ends, and the encoding threads parse the runs as well. A run that does not read as it
// would within the whole file (an error, a cut inside a game or a comment), or a file with
// no place to cut within maxRunSize bytes, ends that: the importer itself reads on from
// the start of that run, as above, holding only its window. The one-byte code page of the
// file is decided by its first text that is not UTF-8: runs after the one that holds it
// are read in that code page, and a run read before it was known that decided otherwise
// is read again.
//
// The files of a multi-file import are read one after the other in the same way, each
// PGN file cut into runs, so that several files import as fast as one.
//
// The importer belongs to the reading thread while the pipeline lives; the pipeline
// stops and joins its threads when it is destroyed.
#pragma once

#include "storedgame.h"

#include <charsetdecoder.h>
#include <game.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AbstractImport;
class PgnImport;

class ImportPipeline
{
public:
    // A PGN file is cut into runs of about `runSize` bytes.
    explicit ImportPipeline(AbstractImport *importer, qsizetype runSize = chunkSize);
    ~ImportPipeline();
    ImportPipeline(const ImportPipeline &) = delete;
    ImportPipeline &operator=(const ImportPipeline &) = delete;

    // The next game; false once the importer has no more.
    bool next(StoredGame *game);
    // The importer's progress after it read the games handed out so far.
    int progress() const { return m_progress; }

    static constexpr qsizetype chunkSize = 262144;
    // Where a run of whole games may end in `bytes`, at or past `from`: the "[" of a tag
    // at the start of a line that follows a blank line or a line ending with a result;
    // -1 when there is none.
    static qsizetype findCut(QByteArrayView bytes, qsizetype from);

private:
    static constexpr qsizetype batchSize = 32;
    // A run grows to this size at most while no place to cut is found.
    qsizetype maxRunSize() const { return 16 * m_runSize; }

    // One file of the import: the importer itself, or a file of a multi-file import.
    struct Source
    {
        AbstractImport *importer = nullptr;
        // Its PGN reader while its file is cut into runs, and the file the runs are cut from
        // (a UTF-8 copy of a file in UTF-16).
        PgnImport *pgn = nullptr;
        QString path;
        bool overwriteEco = true;
        // Games handed out from its clean runs.
        int chunkGames = 0;
        // Its code page, decided by the run of this number (set by the writing thread).
        CharsetDecoder::CodePage codePage = CharsetDecoder::Undecided;
        quint64 decidedBy = 0;
    };

    struct Batch
    {
        quint64 number = 0;
        int source = 0;
        QList<Game> games;
        QList<StoredGame> stored;
        int progress = 0;
        // The last batch of its source, and of the whole import.
        bool sourceEnd = false;
        bool last = false;
        // A run of a PGN file: its bytes, where it starts (offset, line) and whether its
        // games read as within the file.
        bool chunk = false;
        QByteArray text;
        qint64 offset = 0;
        qint64 line = 1;
        qint64 end = 0;
        qint64 endLine = 1;
        bool clean = true;
        // The code page decided before the run (when known as it was parsed), and after it.
        CharsetDecoder::CodePage codePage = CharsetDecoder::Undecided;
        CharsetDecoder::CodePage decided = CharsetDecoder::Undecided;
        // Nothing read: the importer streams the file from the offset on.
        bool stream = false;
    };

    // Reads the sources from `first` on, the first one streamed by its importer when
    // `streamFirst` (it reads on from where a run did not read cleanly).
    void start(int first, bool streamFirst);
    void stop();
    void produce(int first, bool streamFirst);
    // Each false when reading must stop: the pipeline stops, or the rest of the file is
    // left to its importer.
    bool read(int source);
    bool readChunks(int source);
    // The share of the whole import read when `source` has read `percent` of its own.
    int progressOf(int source, int percent) const;
    void encode();
    // Hands a full batch (or the last one) over to the encoders; false when stopping.
    bool submit(std::unique_ptr<Batch> batch);
    // From a run that did not read cleanly on, the importer reads the file itself.
    void fallBack(const Batch &batch);
    // Parses a run and makes the stored forms of its games; false when it does not read
    // as within the file.
    bool parseRun(PgnImport &parser, Batch &batch) const;
    // Takes the code page a run decided as the file's, or reads the run again in the
    // file's; false when it then does not read as within the file.
    bool settleCodePage(Batch &batch);

    AbstractImport *m_importer;
    qsizetype m_runSize;
    std::vector<Source> m_sources;
    // Reads runs again on the writing thread, made on first need.
    std::unique_ptr<PgnImport> m_rereader;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Batch>> m_toEncode;
    // Batches handed out, freed by an encoder (which allocated most of them) rather than
    // by the writing thread, which alone cannot keep up with the rest.
    std::vector<std::unique_ptr<Batch>> m_spent;
    std::map<quint64, std::unique_ptr<Batch>> m_encoded;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    quint64 m_nextNumber = 0;
    bool m_readerDone = false;
    std::atomic<bool> m_stopping {false};

    // The writing thread's side.
    std::unique_ptr<Batch> m_current;
    qsizetype m_position = 0;
    quint64 m_nextToHand = 0;
    int m_progress = 0;
    bool m_ended = false;

    std::vector<std::thread> m_threads;
};
