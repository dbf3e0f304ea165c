// The one list of the database tabs open in the main window, shared by every tab, panel
// and dialog that needs the open database of a file or all open databases. It holds the
// tabs without owning them; a tab leaves it when it is about to close.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class Database;
class DatabaseTab;

class DatabaseList : public QObject
{
    Q_OBJECT

public:
    explicit DatabaseList(QObject *parent = nullptr);

    void add(DatabaseTab *tab);
    void remove(DatabaseTab *tab);

    // File names are compared exactly, as the databases give them.
    bool isOpen(const QString &fileName) const { return findFilename(fileName) != nullptr; }
    Database *findFilename(const QString &fileName) const;
    Database *findName(const QString &name) const;
    DatabaseTab *tab(const QString &fileName) const;
    DatabaseTab *tab(const Database *database) const;

    QSet<DatabaseTab *>::const_iterator constBegin() const { return m_tabs.constBegin(); }
    QSet<DatabaseTab *>::const_iterator constEnd() const { return m_tabs.constEnd(); }
    QList<Database *> databases() const;
    QStringList filenames() const;

signals:
    void opened(Database *database);

private:
    QSet<DatabaseTab *> m_tabs;
};
