/*
 * Loads the bounds and the page table of a book into memory, then finds a position's page without
 * touching the files again. open must succeed first; with nothing loaded each look-up gives -1. A
 * board is encoded by CtgBoard, the bytes are hashed, and pageOfHash tries ever larger groups of
 * table slots, with the bounds limiting the search.
 */
#include "ctgindex.h"

#include "ctgboard.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr qint64 IndexHeaderSize = 16;
constexpr qint64 BoundsSize = 12;
// The last mask tried; beyond it no slot can exist.
constexpr quint32 MaskLimit = 0x7FFFFFFF;

} // namespace

const quint32 CtgIndex::m_hashTable[64] = {
    0x3100D2BF, 0x3118E3DE, 0x34AB1372, 0x2807A847, 0x1633F566, 0x2143B359, 0x26D56488, 0x3B9E6F59,
    0x37755656, 0x3089CA7B, 0x18E92D85, 0x0CD0E9D8, 0x1A9E3B54, 0x3EAA902F, 0x0D9BFAAE, 0x2F32B45B,
    0x31ED6102, 0x3D3C8398, 0x146660E3, 0x0F8D4B76, 0x02C77A5F, 0x146C8799, 0x1C47F51F, 0x249F8F36,
    0x24772043, 0x1FBC1E4D, 0x1E86B3FA, 0x37DF36A6, 0x16ED30E4, 0x02C3148E, 0x216E5929, 0x0636B34E,
    0x317F9F56, 0x15F09D70, 0x131026FB, 0x38C784B1, 0x29AC3305, 0x2B485DC5, 0x3C049DDC, 0x35A9FBCD,
    0x31D5373B, 0x2B246799, 0x0A2923D3, 0x08A96E9D, 0x30031A9F, 0x08F525B5, 0x33611C06, 0x2409DB98,
    0x0CA4FEB2, 0x1000B71E, 0x30566E32, 0x39447D31, 0x194E3752, 0x08233A95, 0x0F38FE36, 0x29C7CD57,
    0x0F7B3A39, 0x328E8A16, 0x1E7D1388, 0x0FBA78F5, 0x274C7E7C, 0x1E8BE65C, 0x2FA0B0BB, 0x1EB6C371,
};

CtgIndex::CtgIndex(const QString &path)
    : m_path(path)
{ }

bool CtgIndex::open()
{
    return readHashBound() && readIndex();
}

QString CtgIndex::filename(const QString &extension) const
{
    // Only the last suffix is exchanged: "a.b.ctg" leads to "a.b.cto".
    const QFileInfo info(m_path);
    return QFileInfo(info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + extension)
        .canonicalFilePath();
}

bool CtgIndex::readHashBound()
{
    QFile file;
    const QByteArray bounds = readHeader(file, QStringLiteral("ctb"), BoundsSize);
    if (bounds.isEmpty())
        return false;
    m_lowerBound = qFromBigEndian<quint32>(bounds.constData() + 4);
    m_upperBound = qFromBigEndian<quint32>(bounds.constData() + 8);
    return m_lowerBound <= m_upperBound;
}

bool CtgIndex::readIndex()
{
    QFile file;
    const QByteArray header = readHeader(file, QStringLiteral("cto"), IndexHeaderSize);
    if (header.isEmpty())
        return false;
    // This number comes from the file, so it is checked before it sizes any read: a negative one,
    // or one that the file is too short for, ends the load.
    const qint32 count = qFromBigEndian<qint32>(header.constData() + 4);
    // The file must hold every entry it announces.
    if (count < 0 || count > MaximumEntries || file.size() < IndexHeaderSize + 4 * qint64(count))
        return false;
    const QByteArray table = file.read(4 * qint64(count));
    if (table.size() < 4 * qint64(count))
        return false;
    m_pages.resize(count);
    for (qint32 i = 0; i < count; ++i)
        m_pages[i] = qFromBigEndian<qint32>(table.constData() + 4 * i);
    return true;
}

// Opens a companion file and reads its fixed header; empty when either fails.
QByteArray CtgIndex::readHeader(QFile &file, const QString &extension, qint64 size) const
{
    const QString name = filename(extension);
    if (name.isEmpty())
        return {};
    file.setFileName(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(size);
    return header.size() == size ? header : QByteArray();
}

quint32 CtgIndex::hash(const Board &board)
{
    return hash(CtgBoard(board).encoded());
}

// The running index t carries over from one half byte to the next, so the order of the bytes
// counts. A first byte of 0 makes t 15 * 4 + 1 = 61 and adds entry 61; its upper half makes t 61 +
// 60 + 1 = 122 and adds entry 122 & 63 = 58. The sum wraps at 32 bits.
quint32 CtgIndex::hash(const QByteArray &encoded)
{
    quint16 t = 0;
    quint32 h = 0;
    for (const char byte : encoded) {
        const unsigned c = (unsigned char)byte;
        t = quint16(t + (15 - (c & 0x0F)) * 4 + 1);
        h += m_hashTable[t & 63];
        t = quint16(t + (0xF0 - (c & 0xF0)) / 4 + 1);
        h += m_hashTable[t & 63];
    }
    return h;
}

qint32 CtgIndex::page(const Board &board) const
{
    return pageOfHash(hash(board));
}

qint32 CtgIndex::pageOfHash(quint32 hash) const
{
    // The slots of mask m lie at m to 2m; the hash's low bits choose one of them.
    for (quint32 mask = 0; mask < MaskLimit; mask = 2 * mask + 1) {
        // For hash 6 the masks 0, 1, 3 and 7 give the slots 0, 1, 5 and 13.
        const quint32 slot = (hash & mask) + mask;
        if (slot < m_lowerBound)
            continue;
        // An entry of -1 is an empty slot, and the search goes on with the next mask.
        if (slot < quint32(m_pages.size()) && m_pages.at(slot) != -1)
            return m_pages.at(slot);
        // Tested after the look-up, so that a slot equal to the upper bound is still read.
        if (slot >= m_upperBound)
            return -1;
    }
    return -1;
}
