// Imports several files in one operation as if they were one source: one importer per
// file, their games handed out one file after the other. Errors of one file do not stop
// the others; they are collected and reported when the import is over.
#pragma once

#include "abstractimport.h"

#include <QList>
#include <QStringList>

class MultipleImport : public AbstractImport
{
    Q_OBJECT

public:
    explicit MultipleImport(QObject *parent = nullptr);

    IOStatus openMany(const QList<QString> &files, const QString &description);
    bool hasNext() override;
    Game next() override;
    int progress() const override;
    bool isLargeFile() const override;
    IOStatus prepare() override;

    // Every error of every file, each as "file: message", in the order they occurred.
    QStringList errors() const { return m_errors; }
    // The importer of each file, in the order of the files: a reader that drives them
    // itself (hasNext and next of each in turn) leaves this importer at the first file.
    QList<AbstractImport *> importers() const { return m_importers; }

private:
    QList<AbstractImport *> m_importers;
    int m_current = 0;
    QStringList m_errors;
};
