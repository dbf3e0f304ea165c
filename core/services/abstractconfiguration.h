// Settings addressed by integer keys, each declared once with its stored name and
// default. The values are read by worker threads while the GUI thread changes them,
// so the value table is guarded by a read-write lock; `changed` is emitted after the
// lock is released.
#pragma once

#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QStringList>
#include <QVariant>

class AbstractConfiguration : public QObject
{
    Q_OBJECT

public:
    explicit AbstractConfiguration(QObject *parent = nullptr);

    QVariant value(int key) const;
    QVariant defaultValue(int key) const;
    QString textValue(int key) const;
    QStringList list(int key) const;
    int intValue(int key) const;
    int intValue(int key, int minimum, int maximum) const;
    bool boolValue(int key) const;

    void setValue(int key, const QVariant &value);
    void toggleBoolValue(int key);
    void resetValue(int key);
    void resetDefaults();
    void monitor(int key, bool on);

    QString key(int key) const;
    int size() const;

    void add(int key, const QString &name, const QVariant &defaultValue);
    void addReadonly(int key, const QVariant &defaultValue);
    void clear();

    void restoreSettings();

signals:
    void changed(int key, const QVariant &value);

public slots:
    virtual void saveSettings();

protected:
    virtual QVariant readValue(const QString &name, const QVariant &defaultValue) const = 0;
    virtual void writeValue(const QString &name, const QVariant &value) = 0;

private:
    struct Entry
    {
        QString name;
        QVariant value;
        QVariant defaultValue;
        bool monitored = false;
    };

    void enter(int key, const Entry &entry);

    QList<Entry> m_entries;
    mutable QReadWriteLock m_lock;
};
