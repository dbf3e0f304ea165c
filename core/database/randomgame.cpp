#include "randomgame.h"

#include <QRandomGenerator64>

namespace {

const qint64 Primes[] = {472882049, 492876847, 492876863, 512927357, 512927377, 533000389, 533000401, 553105243,
    553105253, 573259391, 573259433, 593441843, 593441861, 613651349, 613651369, 633910099, 633910111, 654188383,
    654188429, 674506081, 674506111, 694847533, 694847539, 715225739, 715225741, 735632791, 735632797, 756065159,
    756065179, 776531401, 776531419, 797003413, 797003437, 817504243, 817504253, 838041641, 838041647, 858599503,
    858599509, 879190747, 879190841, 899809343, 899809363, 920419813, 920419823, 941083981, 941083987, 961748927,
    961748941, 982451653, 32416187567, 32416188223, 32416188809, 32416189391, 32416190071};
constexpr int PrimeCount = int(sizeof(Primes) / sizeof(Primes[0]));
static_assert(PrimeCount == 55);

// Indexes held back at most, and the share (in percent) of draws that go straight on.
constexpr int BufferLimit = 10;
constexpr quint32 DirectShare = 60;

} // namespace

RandomGame::RandomGame(int size)
{
    if (size == 0)
        return;
    m_size = size;
    if (size > 0) {
        selectSeed();
        m_current = int(m_stride % size);
    }
}

quint32 RandomGame::bounded(quint32 limit)
{
    const quint32 value = QRandomGenerator64::global()->generate();
    return quint32((quint64(limit) * value) >> 32);
}

void RandomGame::setSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    // A cycle counted partly under the old size would end early and repeat an index.
    m_produced = 0;
    m_current = 0;
    m_buffer.clear();
    if (size > 0) {
        selectSeed();
        m_current = int(m_stride % size);
    }
}

void RandomGame::selectSeed()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        m_stride = Primes[bounded(PrimeCount)];
        const qint64 remainder = m_size > 0 ? m_stride % m_size : 0;
        if (remainder >= 11 && remainder < m_size - 5)
            break;
    }
    m_buffer.clear();
}

int RandomGame::nextValue()
{
    m_current = int((qint64(m_current) + m_stride) % m_size);
    if (m_produced >= m_size)
        m_produced -= m_size;
    ++m_produced;
    return m_current;
}

int RandomGame::next()
{
    if (m_size <= 0)
        return 0;
    // Within a cycle, walk ahead into the buffer for a random stretch.
    while (m_produced < m_size && m_buffer.size() < BufferLimit && bounded(100) < DirectShare)
        m_buffer.append(nextValue());
    if (m_buffer.isEmpty())
        return nextValue();
    // A new cycle starts only once the buffer is drained.
    if (m_produced != m_size && bounded(100) >= DirectShare)
        return nextValue();
    return m_buffer.takeAt(bounded(quint32(m_buffer.size())));
}
