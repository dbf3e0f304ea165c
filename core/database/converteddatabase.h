// A foreign game file (PGN, a ZerezBase database or archive, a PGN text from a web
// address) shown through a native working copy: a private native file in the cache's
// "Autoconverted" folder, named by the MD5 of the source path, that holds all of the
// source's games. The copy is filled once and reopened while it is not older than its
// source and still names it; everything else is the native database on the copy, while
// every question about files is answered with the source's name.
#pragma once

#include "database.h"

class ConvertedDatabase : public Database
{
    Q_OBJECT

public:
    explicit ConvertedDatabase(const QString &source, QObject *parent = nullptr);
    // Deletes the copy with its index unless auto-delete is off or the application is
    // quitting (the next run reopens the copies of its session).
    ~ConvertedDatabase() override;

    IOStatus create() override;
    // The working copy reopened, else the source imported afresh.
    IOStatus open() override;
    void setModified(bool modified) override;
    QString filename() const override { return m_source; }
    bool isNative() const override { return false; }
    bool setNewFilename(const QString &newName) override;
    bool isFileWritable() const override;

    // Fills the working copy from the source.
    virtual IOStatus importDatabase() = 0;

    bool reopen();
    // The copy exists, is not older than the source and names it as its source.
    bool hasValidCache() const;
    QString workingCopy() const { return Database::filename(); }
    bool autoDelete() const { return m_autoDelete; }
    void setAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }

protected:
    // A fresh, empty working copy for an import; false when it cannot be made.
    bool createWorkingCopy();
    // Imports the importer's games into the copy; the copy then names its source.
    IOStatus importFrom(AbstractImport *importer);

private:
    QString m_source;
    bool m_autoDelete = true;
};
