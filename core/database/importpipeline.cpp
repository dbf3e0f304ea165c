#include "importpipeline.h"

#include <abstractimport.h>

#include <QThread>

#include <algorithm>

ImportPipeline::ImportPipeline(AbstractImport *importer)
{
    // The reading and the writing thread keep a processor each.
    const int encoders = std::clamp(QThread::idealThreadCount() - 2, 1, 4);
    m_maxInFlight = 4 * encoders + 4;
    m_threads.emplace_back([this, importer] { read(importer); });
    for (int i = 0; i < encoders; ++i)
        m_threads.emplace_back([this] { encode(); });
}

ImportPipeline::~ImportPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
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

void ImportPipeline::encode()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_toEncode.empty() || m_readerDone; });
        if (m_stopping || (m_toEncode.empty() && m_readerDone))
            return;
        std::unique_ptr<Batch> batch = std::move(m_toEncode.front());
        m_toEncode.erase(m_toEncode.begin());
        lock.unlock();
        batch->stored.reserve(batch->games.size());
        for (const Game &game : std::as_const(batch->games))
            batch->stored.append(StoredGame::from(game));
        batch->games.clear();
        lock.lock();
        m_encoded.emplace(batch->number, std::move(batch));
        m_changed.notify_all();
    }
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
        m_current = std::move(m_encoded.at(m_nextToHand));
        m_encoded.erase(m_nextToHand++);
        --m_inFlight;
        lock.unlock();
        m_changed.notify_all();
        m_position = 0;
        m_progress = m_current->progress;
    }
    *game = std::move(m_current->stored[m_position++]);
    return true;
}
