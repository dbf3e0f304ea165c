/*
 * Keeps the settings table and moves it to and from a store that subclasses reach through
 * readValue() and writeValue(). Keys are indexes into m_entries and must be entered before they
 * are read. The methods take the lock, themselves or through one another, and it is not recursive,
 * so none of them may be called while it is held.
 */
#include "abstractconfiguration.h"

AbstractConfiguration::AbstractConfiguration(QObject *parent)
    : QObject(parent)
{ }

QVariant AbstractConfiguration::value(int key) const
{
    QReadLocker locker(&m_lock);
    return m_entries.at(key).value;
}

QVariant AbstractConfiguration::defaultValue(int key) const
{
    QReadLocker locker(&m_lock);
    return m_entries.at(key).defaultValue;
}

QString AbstractConfiguration::textValue(int key) const
{
    return value(key).toString();
}

QStringList AbstractConfiguration::list(int key) const
{
    return value(key).toStringList();
}

// A value that does not convert, such as the text "abc", gives the default; a default that does
// not convert either gives 0.
int AbstractConfiguration::intValue(int key) const
{
    QReadLocker locker(&m_lock);
    const Entry &entry = m_entries.at(key);
    bool ok = false;
    const int number = entry.value.toInt(&ok);
    return ok ? number : entry.defaultValue.toInt();
}

int AbstractConfiguration::intValue(int key, int minimum, int maximum) const
{
    // With limits 0 and 100 a stored 250 becomes 100 and -5 becomes 0; if the limits cross,
    // minimum wins.
    return qMax(minimum, qMin(intValue(key), maximum));
}

bool AbstractConfiguration::boolValue(int key) const
{
    return value(key).toBool();
}

void AbstractConfiguration::setValue(int key, const QVariant &value)
{
    bool monitored = false;
    {
        QWriteLocker locker(&m_lock);
        Entry &entry = m_entries[key];
        entry.value = value;
        // Copied out so that the signal can be sent after the lock is gone: a directly connected
        // slot may call value(), which would block on a held write lock.
        monitored = entry.monitored;
    }
    if (monitored)
        emit changed(key, value);
}

void AbstractConfiguration::toggleBoolValue(int key)
{
    setValue(key, !boolValue(key));
}

// Does not emit changed, even for a monitored entry.
void AbstractConfiguration::resetValue(int key)
{
    QWriteLocker locker(&m_lock);
    Entry &entry = m_entries[key];
    entry.value = entry.defaultValue;
}

void AbstractConfiguration::resetDefaults()
{
    QWriteLocker locker(&m_lock);
    for (Entry &entry : m_entries)
        entry.value = entry.defaultValue;
}

void AbstractConfiguration::monitor(int key, bool on)
{
    QWriteLocker locker(&m_lock);
    m_entries[key].monitored = on;
}

QString AbstractConfiguration::key(int key) const
{
    QReadLocker locker(&m_lock);
    return m_entries.at(key).name;
}

int AbstractConfiguration::size() const
{
    QReadLocker locker(&m_lock);
    return int(m_entries.size());
}

void AbstractConfiguration::enter(int key, const Entry &entry)
{
    QWriteLocker locker(&m_lock);
    // Keys may skip a number; the gap holds an entry without name or value.
    if (m_entries.size() <= key)
        m_entries.resize(key + 1);
    m_entries[key] = entry;
}

// Replaces an entry already under this key, including its monitored flag, so monitor() has to come
// after this call.
void AbstractConfiguration::add(int key, const QString &name, const QVariant &defaultValue)
{
    enter(key, Entry {name, defaultValue, defaultValue, false});
}

// The empty name keeps the entry out of restoreSettings() and saveSettings().
void AbstractConfiguration::addReadonly(int key, const QVariant &defaultValue)
{
    enter(key, Entry {QString(), defaultValue, defaultValue, false});
}

void AbstractConfiguration::clear()
{
    QWriteLocker locker(&m_lock);
    m_entries.clear();
}

void AbstractConfiguration::restoreSettings()
{
    // The store is read outside the lock; only the value table needs it.
    const int count = size();
    for (int key = 0; key < count; ++key) {
        // The loop variable hides the method of the same name, hence this->.
        const QString name = this->key(key);
        if (name.isEmpty())
            continue;
        const QVariant stored = readValue(name, defaultValue(key));
        QWriteLocker locker(&m_lock);
        m_entries[key].value = stored;
    }
}

void AbstractConfiguration::saveSettings()
{
    const int count = size();
    for (int key = 0; key < count; ++key) {
        const QString name = this->key(key);
        if (!name.isEmpty())
            writeValue(name, value(key));
    }
}
