/*
 * Keeps a bounded list of timestamped lines in memory, copies them to a file when one is set, and
 * announces each by signal. A message enters through `add`, which folds repeats and has `write`
 * format and store the line. One mutex guards the lines, the file name and the state of the
 * current run; `write`, `writeToFile` and `isStale` expect it to be held already and must not call
 * the public methods that lock it.
 */
#include "log.h"

#include "version.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

AbstractLog::AbstractLog(QObject *parent)
    : QObject(parent)
{ }

QString AbstractLog::areaName(LogArea area)
{
    // Indexed by the value of LogArea, so a new area needs its name at the same position here.
    static const char *const names[] = {"Book", "ZerezBase", "Database", "Eboard", "Helper", "Index", "PGN",
        "Progress", "Resources", "Server", "Shortcut", "Tree", "Engine"};
    return QLatin1String(names[int(area)]);
}

QString AbstractLog::typePrefix(int type)
{
    switch (type) {
    case Debug:
        return QStringLiteral("[Debug] ");
    case Warning:
        return QStringLiteral("[Warning] ");
    case Error:
        return QStringLiteral("[Error] ");
    default:
        return {};
    }
}

Log::Log(QObject *parent)
    : AbstractLog(parent)
{ }

void Log::clear()
{
    QMutexLocker locker(&m_mutex);
    m_lines.clear();
}

QList<QString> Log::messages()
{
    // The copy is taken under the lock, so the caller can walk it while other threads add lines.
    QMutexLocker locker(&m_mutex);
    return m_lines;
}

bool Log::isEmpty()
{
    QMutexLocker locker(&m_mutex);
    return m_lines.isEmpty();
}

int Log::limit()
{
    QMutexLocker locker(&m_mutex);
    return m_limit;
}

void Log::setLimit(int n)
{
    QMutexLocker locker(&m_mutex);
    // At least 1, because `write` removes the first line once the limit is reached, and with a
    // limit of 0 the list could be empty then.
    m_limit = qMax(1, n);
    if (m_lines.size() > m_limit)
        m_lines.resize(m_limit);
}

void Log::add(AbstractLog::Type type, LogArea area, const QString &text)
{
    QStringList finished;
    {
        QMutexLocker locker(&m_mutex);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // m_runSecond stays at the second the run began, so a message that keeps coming still gets
        // a new line when the clock second changes.
        if (int(type) == m_lastType && int(area) == m_lastArea && text == m_lastText && now == m_runSecond) {
            ++m_runCount;
            return;
        }
        // The count includes the first message: three equal ones give one line, then "repeated 3
        // times" when the next different message arrives. A count of 2 also proves that m_lastType
        // and m_lastArea hold real values, not the initial -1.
        if (m_runCount >= 2)
            finished << write(
                m_lastType, m_lastArea, QStringLiteral("Last message repeated %1 times.").arg(m_runCount));
        m_lastType = int(type);
        m_lastArea = int(area);
        m_lastText = text;
        m_runCount = 1;
        m_runSecond = now;
        finished << write(type, int(area), text);
    }
    for (const QString &line : std::as_const(finished))
        emit messageLogged(line);
}

QString Log::timedMessage(const QString &body)
{
    return QStringLiteral("%1 %2").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), body);
}

QString Log::write(int type, int area, const QString &text)
{
    // The three texts are filled in by one call, so a "%1" inside the message is not taken for a
    // placeholder.
    const QString body = QStringLiteral("%1: %2%3").arg(areaName(LogArea(area)), typePrefix(type), text);
    const QString line = timedMessage(body);
    if (m_lines.size() >= m_limit)
        m_lines.removeFirst();
    m_lines.append(line);
    if (!m_filename.isEmpty())
        writeToFile(line);
    return line;
}

void Log::writeToFile(const QString &line)
{
    QFile file(m_filename);
    // A file that cannot be opened costs only the file copy; the line is already in the list and
    // is still announced.
    if (!file.open(QIODevice::Append))
        return;
    file.write(QStringLiteral("%1\n").arg(line).toLatin1());
}

bool Log::isStale(const QString &name) const
{
    // The file begins anew on the first start of each day. The day the file began is
    // the date of its "started on" first line; failing that its birth time, and where
    // the file system keeps none its modification time. With no valid time at all the
    // file is kept.
    QDateTime began;
    QFile file(name);
    if (file.open(QIODevice::ReadOnly)) {
        const QString first = QString::fromLatin1(file.readLine(512)).trimmed();
        const QString marker = QStringLiteral(" started on ");
        const qsizetype at = first.indexOf(marker);
        // This must match the first line that `setFilename` writes. If either changes alone, the
        // age comes from the file times instead.
        if (first.startsWith(QLatin1String("TORVEX Quillon Pro ")) && at >= 0)
            began = QDateTime::fromString(first.mid(at + marker.size()), Qt::TextDate);
    }
    const QFileInfo info(name);
    if (!began.isValid())
        began = info.fileTime(QFileDevice::FileBirthTime);
    if (!began.isValid())
        began = info.fileTime(QFileDevice::FileModificationTime);
    return began.isValid() && began.date() < QDate::currentDate();
}

void Log::setFilename(const QString &name)
{
    QMutexLocker locker(&m_mutex);
    m_filename = name;
    if (name.isEmpty())
        return;
    // Removal has to come before the start line is written, so that this line opens the new file.
    // On a later start the same day it is appended, and the first line keeps the time of the first
    // start.
    if (QFileInfo::exists(name) && isStale(name))
        QFile::remove(name);
    writeToFile(QStringLiteral("TORVEX Quillon Pro %1 started on %2")
                    .arg(Version().text(), QDateTime::currentDateTime().toString(Qt::TextDate)));
}
