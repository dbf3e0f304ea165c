// The importer interface that a database's import loop drives: prepare, has next,
// next game, progress, errors. PGN, EPD, several-file (and later native and
// ZerezBase) importers implement it.
#pragma once

#include "iostatus.h"

#include <QObject>
#include <QString>

class Game;

class AbstractImport : public QObject
{
    Q_OBJECT

public:
    // Above this size the database imports in bulk mode.
    static constexpr qint64 largeFileSize = 10485760;

    explicit AbstractImport(QObject *parent = nullptr);
    ~AbstractImport() override;

    virtual bool hasNext() = 0;
    virtual Game next() = 0;
    virtual int progress() const = 0;
    virtual bool isLargeFile() const;
    virtual IOStatus prepare() = 0;

    IOStatus open(const QString &path, const QString &description);
    QString filename() const { return m_filename; }
    QString description() const { return m_description; }
    QString lastError() const { return m_lastError; }
    int errorCount() const { return m_errorCount; }
    bool hasErrors() const { return m_errorCount > 0; }
    void setError(const QString &message);

signals:
    void error(const QString &message);

protected:
    void setFilename(const QString &filename) { m_filename = filename; }
    void setDescription(const QString &description) { m_description = description; }

private:
    QString m_filename;
    QString m_description;
    QString m_lastError;
    int m_errorCount = 0;
};
