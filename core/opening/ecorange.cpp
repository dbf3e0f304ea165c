/*
 * Reads lists of openings from text files and finds the entry for a code by binary search. The
 * shared lists are function statics, built by readList from the folder that is set at that moment;
 * the lock covers this path alone. The look-up relies on the order of the file, as nothing here
 * sorts the entries.
 */
#include "ecorange.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <algorithm>

namespace {

QMutex s_pathLock;
QString s_path = QStringLiteral(":data");

EcoRange readList(const QString &file, bool withMoves)
{
    EcoRange list;
    const QString path = EcoRange::path() + file;
    if (withMoves)
        list.readEcoMoves(path);
    else
        list.readEco(path);
    return list;
}

} // namespace

const EcoRange &EcoRange::whiteOpenings()
{
    static const EcoRange list = readList(QStringLiteral("/eco/white.txt"), false);
    return list;
}

const EcoRange &EcoRange::blackOpenings()
{
    static const EcoRange list = readList(QStringLiteral("/eco/black.txt"), false);
    return list;
}

const EcoRange &EcoRange::playableOpenings()
{
    static const EcoRange list = readList(QStringLiteral("/eco/gamerange.txt"), true);
    return list;
}

const EcoRange &EcoRange::openings(Color color)
{
    return color == White ? whiteOpenings() : blackOpenings();
}

void EcoRange::setPath(const QString &root)
{
    QMutexLocker locker(&s_pathLock);
    s_path = root;
}

QString EcoRange::path()
{
    QMutexLocker locker(&s_pathLock);
    return s_path;
}

void EcoRange::readEco(const QString &path)
{
    read(path, false);
}

void EcoRange::readEcoMoves(const QString &path)
{
    read(path, true);
}

void EcoRange::read(const QString &path, bool withMoves)
{
    QFile file(path);
    // A file that can't be opened adds nothing, and the list stays as it was.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        EcoData entry(line);
        // Taken even when blank and without trimming, so that an opening without moves doesn't
        // shift the pairs after it.
        if (withMoves)
            entry.setMoves(in.readLine());
        m_entries.append(entry);
    }
}

int EcoRange::indexOf(const QString &code) const
{
    // Finds the first entry that doesn't end before the code. For C44 between C42-C43 and C45-C49
    // that is the latter, which contains then turns down.
    const auto found = std::lower_bound(m_entries.cbegin(), m_entries.cend(), EcoData(code));
    if (found == m_entries.cend() || !found->contains(code))
        return -1;
    return int(found - m_entries.cbegin());
}

const EcoData &EcoRange::entry(int i) const
{
    // Static, because a reference to it is handed out.
    static const EcoData none;
    return i >= 0 && i < m_entries.size() ? m_entries.at(i) : none;
}

QString EcoRange::fullName(int i) const
{
    return QStringLiteral("%1 (%2)").arg(name(i), range(i));
}

QStringList EcoRange::descriptions() const
{
    QStringList texts;
    for (const EcoData &entry : m_entries)
        texts.append(entry.description());
    return texts;
}
