/*
 * Keeps a set of open tabs and answers lookups by walking it and asking each tab for its current
 * database. Nothing is cached, so a tab whose database changes is found under the new one. Entries
 * enter through add(), which also arranges their removal on closing.
 */
#include "databaselist.h"

#include "database.h"
#include "databasetab.h"

DatabaseList::DatabaseList(QObject *parent)
    : QObject(parent)
{ }

void DatabaseList::add(DatabaseTab *tab)
{
    // The close callback is registered on first entry only, yet opened() is emitted on repeated
    // calls too.
    if (!m_tabs.contains(tab)) {
        m_tabs.insert(tab);
        tab->onAboutToClose(this, [this, tab] { remove(tab); });
    }
    emit opened(tab->database());
}

void DatabaseList::remove(DatabaseTab *tab)
{
    m_tabs.remove(tab);
}

Database *DatabaseList::findFilename(const QString &fileName) const
{
    const DatabaseTab *found = tab(fileName);
    return found ? found->database() : nullptr;
}

Database *DatabaseList::findName(const QString &name) const
{
    // Tabs without a database are passed over. QSet has no defined order, so with two databases of
    // one name either may be returned.
    for (const DatabaseTab *tab : m_tabs)
        if (tab->database() && tab->database()->name() == name)
            return tab->database();
    return nullptr;
}

DatabaseTab *DatabaseList::tab(const QString &fileName) const
{
    for (DatabaseTab *tab : m_tabs)
        if (tab->database() && tab->database()->filename() == fileName)
            return tab;
    return nullptr;
}

DatabaseTab *DatabaseList::tab(const Database *database) const
{
    for (DatabaseTab *tab : m_tabs)
        if (tab->database() == database)
            return tab;
    return nullptr;
}

QList<Database *> DatabaseList::databases() const
{
    QList<Database *> list;
    for (const DatabaseTab *tab : m_tabs)
        list.append(tab->database());
    return list;
}

QStringList DatabaseList::filenames() const
{
    QStringList list;
    for (const DatabaseTab *tab : m_tabs)
        list.append(tab->filename());
    return list;
}
