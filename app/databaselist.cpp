/*
 * Keeps guarded pointers to the tabs that have a database, drops a tab when it announces its
 * closing, and answers lookups from those still alive.
 */
#include "databaselist.h"

#include "zereztab.h"

#include <database.h>
#include <paths.h>

void DatabaseList::add(ZerezTab *tab)
{
    if (tab && tab->database() && !m_tabs.contains(tab)) {
        m_tabs.append(tab);
        QObject::connect(tab, &ZerezTab::aboutToClose, [this, tab] { remove(tab); });
    }
}

void DatabaseList::remove(ZerezTab *tab)
{
    m_tabs.removeAll(tab);
    // Tabs destroyed in the meantime have left null pointers, which are swept out here too.
    m_tabs.removeAll(nullptr);
}

ZerezTab *DatabaseList::tab(const QString &filename) const
{
    // Both sides are made canonical, so different spellings of one path match.
    const QString wanted = Paths::canonical(filename);
    for (const QPointer<ZerezTab> &tab : m_tabs)
        if (tab && Paths::canonical(tab->filename()) == wanted)
            return tab;
    return nullptr;
}

QStringList DatabaseList::filenames() const
{
    QStringList names;
    for (const QPointer<ZerezTab> &tab : m_tabs)
        if (tab)
            names.append(tab->filename());
    return names;
}

QList<Database *> DatabaseList::databases() const
{
    QList<Database *> list;
    for (const QPointer<ZerezTab> &tab : m_tabs)
        if (tab)
            list.append(tab->database());
    return list;
}
