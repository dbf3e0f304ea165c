/*
 * Maintains the list of used databases, keyed by canonical path, and turns it into text lines and
 * back. Every lookup goes through indexOf(), and every path enters an entry through setPath(),
 * which also derives the display parts from it. New entries are appended and updated ones keep
 * their place, so the list is not sorted by time.
 */
#include "recentfiles.h"

#include "paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

RecentFileInfo::RecentFileInfo(const QString &path)
    : RecentFileInfo(path, 0, QDateTime::currentDateTime())
{ }

RecentFileInfo::RecentFileInfo(const QString &path, int count)
    : RecentFileInfo(path, count, QDateTime::currentDateTime())
{ }

RecentFileInfo::RecentFileInfo(const QString &path, int count, const QDateTime &time)
    : m_count(count)
    , m_time(time)
{
    setPath(path);
}

void RecentFileInfo::setPath(const QString &path)
{
    // The parts are cut from the canonical path: "/db/my.games.pgn" gives folder "/db", name
    // "my.games" and extension "PGN". Dots are sought in the file name only, so one in a folder
    // does no harm. Without a dot the whole file name becomes the extension and the name stays
    // empty.
    m_path = Paths::canonical(path);
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = slash < 0 ? m_path : m_path.mid(slash + 1);
    m_folder = slash < 0 ? QString() : m_path.left(slash);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    m_extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toUpper();
    if (Paths::isSpecialDatabase(Paths::WorkBase, m_path))
        m_name = QCoreApplication::translate("RecentFileInfo", "[WorkBase]");
    else
        m_name = dot < 0 ? QString() : fileName.left(dot);
}

qsizetype RecentFiles::indexOf(const QString &path) const
{
    // Equality compares paths alone, so the zero count and null time of this probe do not matter;
    // building it applies the same canonical form as the stored entries have.
    return m_files.indexOf(RecentFileInfo(path, 0, QDateTime()));
}

void RecentFiles::addFilename(const QString &path, int count)
{
    const qsizetype index = indexOf(path);
    if (index < 0) {
        m_files.append(RecentFileInfo(path, count));
        return;
    }
    m_files[index].setCount(count);
    m_files[index].setTime(QDateTime::currentDateTime());
}

void RecentFiles::removeFilename(const QString &path)
{
    const qsizetype index = indexOf(path);
    if (index >= 0)
        m_files.removeAt(index);
}

// A known entry keeps its count and time under the new path; an unknown one is added with count 0
// and the current time.
void RecentFiles::renameFilename(const QString &oldPath, const QString &newPath)
{
    const qsizetype index = indexOf(oldPath);
    if (index < 0)
        m_files.append(RecentFileInfo(newPath, 0));
    else
        m_files[index].setPath(newPath);
}

void RecentFiles::removeNonexistent()
{
    // Files seen once are not asked for again in this run: the check runs whenever the
    // open dialog is shown, and network folders answer slowly.
    static QSet<QString> existing;
    m_files.removeIf([](const RecentFileInfo &info) {
        if (existing.contains(info.path()))
            return false;
        if (!QFileInfo::exists(info.path()))
            return true;
        existing.insert(info.path());
        return false;
    });
}

QStringList RecentFiles::saveSettings() const
{
    QStringList lines;
    // All three values are filled in by one call, so a "%2" inside a path is not taken for a
    // placeholder.
    for (const RecentFileInfo &info : m_files)
        lines << QStringLiteral("%1;%2;%3")
                     .arg(info.path(), QString::number(info.count()), info.time().toString(Qt::ISODate));
    return lines;
}

void RecentFiles::restoreSettings(const QStringList &lines)
{
    m_files.clear();
    for (const QString &line : lines) {
        // Count and time are taken from the right, so the path itself may hold ";".
        const qsizetype timeSeparator = line.lastIndexOf(QLatin1Char(';'));
        // Position 0 is refused too: the next search would start at -1, which Qt reads as the end
        // of the string.
        if (timeSeparator <= 0)
            continue;
        const qsizetype countSeparator = line.lastIndexOf(QLatin1Char(';'), timeSeparator - 1);
        if (countSeparator < 0)
            continue;
        const QDateTime time = QDateTime::fromString(line.mid(timeSeparator + 1), Qt::ISODate);
        if (!time.isValid())
            continue;
        // For "a;b.pgn;12;" followed by a time, the separators are at 10 and 7, giving count 12
        // and path "a;b.pgn". Text that is not a number gives 0 and the entry is kept.
        const int count = line.mid(countSeparator + 1, timeSeparator - countSeparator - 1).toInt();
        m_files.append(RecentFileInfo(line.left(countSeparator), count, time));
    }
}
