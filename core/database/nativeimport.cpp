/*
 * Delivers the source's games in order of game number. prepare() has to run first, since it
 * creates the source and resets the counters. After that hasNext() calls readBlock() once the
 * current block is used up, and next() moves one game out of it. m_gameWaiting lets hasNext() be
 * called repeatedly without advancing.
 */
#include "nativeimport.h"

#include "database.h"
#include "databasequery.h"
#include "gameset.h"

#include <importfactory.h>

#include <mutex>

namespace {

constexpr int blockSize = 1000;

} // namespace

NativeImport::NativeImport(QObject *parent)
    : AbstractImport(parent)
{ }

NativeImport::~NativeImport() = default;

void NativeImport::registerImporter()
{
    static std::once_flag registered;
    std::call_once(registered,
        [] { ImportFactory::registerCreator(ImportFactory::Native, [] { return new NativeImport; }); });
}

IOStatus NativeImport::prepare()
{
    m_source = std::make_unique<Database>(filename());
    m_block.clear();
    m_blockPosition = 0;
    m_read = 0;
    m_delivered = 0;
    m_gameWaiting = false;
    return m_source->openReadonly();
}

bool NativeImport::readBlock()
{
    m_block.clear();
    m_blockPosition = 0;
    const int games = int(m_source->size());
    // A range without any games does not end the import, as the loop goes on to the next one. With
    // 2500 games the ranges are 1 to 1000, 1001 to 2000 and 2001 to 2500.
    while (m_block.isEmpty() && m_read < games && m_source->canRead()) {
        const int first = m_read + 1;
        m_read = qMin(games, m_read + blockSize);
        DatabaseQuery query(m_source->connection());
        query.setDeleted(m_source->deletedGames());
        query.exec(DatabaseQuery::selectStatement(DatabaseQuery::AllColumns)
                + QStringLiteral(" WHERE game_id BETWEEN %1 AND %2 ORDER BY game_id").arg(first).arg(m_read),
            DatabaseQuery::AllColumns, GameSet(nullptr));
        while (query.next())
            m_block.append(query.game());
    }
    return !m_block.isEmpty();
}

bool NativeImport::hasNext()
{
    if (m_gameWaiting)
        return true;
    if (!m_source || (m_blockPosition >= m_block.size() && !readBlock()))
        return false;
    m_gameWaiting = true;
    return true;
}

Game NativeImport::next()
{
    if (!hasNext())
        return Game();
    m_gameWaiting = false;
    ++m_delivered;
    return std::move(m_block[m_blockPosition++]);
}

int NativeImport::progress() const
{
    // The product is taken in 64 bits, because a count above about 21 million times 100 would
    // overflow an int.
    const qint64 games = m_source ? m_source->size() : 0;
    return games == 0 ? 0 : int(qint64(m_delivered) * 100 / games);
}
