// Game: the ECO classification of its main line.
#include "ecoclassification.h"
#include "game.h"

#include <QDataStream>
#include <QFile>

#include <array>

QHash<quint64, Game::EcoCodeSet> Game::m_ecoRef;
QByteArray Game::m_ecoStrings;

namespace {

// One bit per value of 16 bits of the key, set for every classified key: most positions of
// a game are not classified, and the bit answers them without a hash lookup. Written only
// by loadEcoFile, like the tables.
std::array<quint64, 1024> ecoKeyBits {};

int ecoBitIndex(quint64 key)
{
    return int((key >> 1) & 0xFFFF);
}

bool mayBeClassified(quint64 key)
{
    const int index = ecoBitIndex(key);
    return ecoKeyBits[size_t(index >> 6)] & (quint64(1) << (index & 63));
}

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
    ecoKeyBits.fill(0);
    for (qint32 i = 0; i < records && in.status() == QDataStream::Ok; ++i) {
        quint64 key = 0;
        EcoCodeSet set;
        in >> key >> set.codes[0] >> set.codes[1] >> set.codes[2] >> set.codes[3];
        if (in.status() == QDataStream::Ok) {
            m_ecoRef.insert(key, set);
            const int index = ecoBitIndex(key);
            ecoKeyBits[size_t(index >> 6)] |= quint64(1) << (index & 63);
        }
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

const Game::EcoCodeSet *Game::deepestEcoCodes() const
{
    if (m_ecoRef.isEmpty() || m_plyCount == 0)
        return nullptr;
    // The deepest classified position of the main line wins.
    const EcoCodeSet *deepest = nullptr;
    Board board = startingPosition();
    for (unsigned short node = nextMove(0); node != NoNode; node = nextMove(node)) {
        board.doMove(move(node));
        if (const EcoCodeSet *codes = ecoCodes(board))
            deepest = codes;
    }
    return deepest;
}

const Game::EcoCodeSet *Game::ecoCodes(const Board &board)
{
    const quint64 key = EcoClassification::lookupKey(board);
    if (!mayBeClassified(key))
        return nullptr;
    const auto found = m_ecoRef.constFind(key);
    return found != m_ecoRef.constEnd() ? &found.value() : nullptr;
}

QString Game::openingName() const
{
    const EcoCodeSet *codes = deepestEcoCodes();
    return codes ? codes->description() : QString();
}

QString Game::eco() const
{
    return ecoCode(deepestEcoCodes());
}

QString Game::ecoCode(const EcoCodeSet *codes)
{
    if (!codes)
        return QString();
    // The description begins with the code, so only a code shorter than three needs the rest.
    const QString code = ecoName(m_ecoStrings, codes->codes[0]);
    return code.size() >= 3 ? code.left(3) : codes->description().left(3);
}

bool Game::isBookPosition() const
{
    return m_ecoRef.contains(EcoClassification::lookupKey(m_currentBoard));
}
