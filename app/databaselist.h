// The databases open in tabs, shared by all tabs: each database with the tab that shows it.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

class Database;
class ZerezTab;

class DatabaseList
{
public:
    void add(ZerezTab *tab);
    void remove(ZerezTab *tab);
    // The tab showing the file (compared as canonical paths), or null.
    ZerezTab *tab(const QString &filename) const;
    QStringList filenames() const;
    QList<Database *> databases() const;

private:
    QList<QPointer<ZerezTab>> m_tabs;
};
