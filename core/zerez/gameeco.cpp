// Game: the ECO classification of its main line.
#include "ecoclassification.h"
#include "game.h"

#include <QDataStream>
#include <QFile>

#include <vector>

QHash<quint64, Game::EcoCodeSet> Game::m_ecoRef;
QByteArray Game::m_ecoStrings;

namespace {

// The text at a name index, or a null string for 0 or an index outside the block.
QString ecoName(const QByteArray &block, unsigned short index)
{
    const qsizetype offset = 2 * qsizetype(index);
    if (index == 0 || offset >= block.size())
        return QString();
    return QString::fromLatin1(block.constData() + offset); // the block always ends in a zero byte
}

} // namespace

QString Game::EcoCodeSet::description() const
{
    QString text;
    static const char *const separators[4] = {"", ": ", ", ", ", "};
    for (int i = 0; i < 4; ++i) {
        const QString name = ecoName(m_ecoStrings, codes[i]);
        if (name.isNull())
            break;
        text += QLatin1String(separators[i]) + name;
    }
    return text;
}

bool Game::loadEcoFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != EcoClassification::Magic)
        return false;
    qint32 namesSize = 0, records = 0;
    in >> namesSize >> records;
    if (in.status() != QDataStream::Ok || namesSize < 0 || records < 0)
        return false;
    m_ecoRef.clear();
    for (qint32 i = 0; i < records && in.status() == QDataStream::Ok; ++i) {
        quint64 key = 0;
        EcoCodeSet set;
        in >> key >> set.codes[0] >> set.codes[1] >> set.codes[2] >> set.codes[3];
        if (in.status() == QDataStream::Ok)
            m_ecoRef.insert(key, set);
    }
    if (in.status() != QDataStream::Ok)
        return false; // ended inside the records: the names block stays as it was
    // A names block longer than what is left of the file is a broken file, not an allocation to try.
    if (qint64(namesSize) > file.size() - file.pos())
        return false;
    QByteArray names(qsizetype(namesSize) + 1, '\0');
    if (namesSize > 0 && in.readRawData(names.data(), namesSize) != namesSize)
        return false;
    m_ecoStrings = names;
    return true;
}

QString Game::openingName() const
{
    if (m_ecoRef.isEmpty() || m_plyCount == 0)
        return QString();
    // Keys of the positions after each main-line move, then the deepest classified one wins.
    std::vector<quint64> keys;
    keys.reserve(size_t(m_plyCount));
    Board board = startingPosition();
    for (unsigned short node = nextMove(0); node != NoNode; node = nextMove(node)) {
        board.doMove(move(node));
        keys.push_back(EcoClassification::lookupKey(board));
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        const auto found = m_ecoRef.constFind(*it);
        if (found != m_ecoRef.constEnd())
            return found->description();
    }
    return QString();
}

QString Game::eco() const
{
    return openingName().left(3);
}

bool Game::isBookPosition() const
{
    return m_ecoRef.contains(EcoClassification::lookupKey(m_currentBoard));
}
