// The databases the user has opened, with their game counts and when they were last used.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One database entry. The name, extension and folder are derived from the path, so they have no
// setters of their own and change only through setPath(). A default-constructed entry has an empty
// path and is not valid.
class RecentFileInfo
{
public:
    RecentFileInfo() = default;
    explicit RecentFileInfo(const QString &path);
    RecentFileInfo(const QString &path, int count);
    RecentFileInfo(const QString &path, int count, const QDateTime &time);

    void setPath(const QString &path);

    QString name() const { return m_name; }
    QString path() const { return m_path; }
    QString extension() const { return m_extension; }
    QString folder() const { return m_folder; }
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    QDateTime time() const { return m_time; }
    void setTime(const QDateTime &time) { m_time = time; }

    // Two entries are equal when their paths are, whatever their counts and times; the list relies
    // on this to find an entry by path.
    bool operator==(const RecentFileInfo &other) const { return m_path == other.m_path; }
    bool isValid() const { return !m_path.isEmpty(); }

private:
    QString m_name;
    QString m_path;
    QString m_extension;
    QString m_folder;
    int m_count = 0;
    QDateTime m_time;
};

// Holds the entries by value. The reference from files() shows later changes, and adding or
// removing entries can invalidate iterators taken from it.
class RecentFiles
{
public:
    void addFilename(const QString &path, int count);
    void removeFilename(const QString &path);
    void renameFilename(const QString &oldPath, const QString &newPath);
    void removeNonexistent();

    QStringList saveSettings() const;
    void restoreSettings(const QStringList &lines);

    const QList<RecentFileInfo> &files() const { return m_files; }
    int size() const { return int(m_files.size()); }

private:
    qsizetype indexOf(const QString &path) const;

    QList<RecentFileInfo> m_files;
};
