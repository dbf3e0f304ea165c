// The importer that reads the games of another native database file: the import
// factory makes it for the native extension, and a database's import copies its games
// in, with their headers, moves, annotations and deletion flags as the source holds
// them. The source is opened read-only and read a block of games at a time, so that no
// statement stays open on it while the games are written, even into the same file.
#pragma once

#include <abstractimport.h>

#include <game.h>

#include <QList>

#include <memory>

class Database;

class NativeImport : public AbstractImport
{
    Q_OBJECT

public:
    explicit NativeImport(QObject *parent = nullptr);
    ~NativeImport() override;

    bool hasNext() override;
    Game next() override;
    int progress() const override;
    IOStatus prepare() override;

    // Makes the import factory create this importer for native files; done once.
    static void registerImporter();

private:
    bool readBlock();

    std::unique_ptr<Database> m_source;
    // Games read but not handed out yet, in game order.
    QList<Game> m_block;
    qsizetype m_blockPosition = 0;
    // The highest game number read so far.
    int m_read = 0;
    int m_delivered = 0;
    bool m_gameWaiting = false;
};
