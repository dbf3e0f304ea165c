// Native databases made for a test: games imported by the build's dbtool from PGN written
// here, then opened in this process.
#pragma once

#include <database.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace dbtest {

// A PGN text of `games` short games with different players.
QString pgnGames(int games);
// Creates the database file (empty for 0 games); the file's path.
QString makeDatabase(const QTemporaryDir &folder, const QString &name, int games);
// Creates the database file from the PGN text; the file's path.
QString makeDatabaseFromPgn(const QTemporaryDir &folder, const QString &name, const QString &pgnText);
// Opens the file and waits until its indexing has ended.
std::unique_ptr<Database> openDatabase(const QString &path);

} // namespace dbtest
