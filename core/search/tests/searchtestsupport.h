// Shared set-up of the search tests: temporary roots for every test, and native
// databases made by importing PGN text (a file of the fixtures or text written by the
// test) through the importer, with their search index complete.
#pragma once

#include <servicestestsupport.h>

#include <database.h>
#include <gameset.h>

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace searchtest {

class SearchTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_roots.root() + QLatin1Char('/') + name; }
    // A new database holding the games of the PGN file, imported.
    std::unique_ptr<Database> importFile(const QString &pgnFile, const QString &name = QStringLiteral("games.tqp"));
    // The same for PGN text.
    std::unique_ptr<Database> importText(const QString &pgn, const QString &name = QStringLiteral("games.tqp"));
    // The database of the hand-made header fixture, ten games.
    std::unique_ptr<Database> headerFixture() { return importFile(fixture(QStringLiteral("headers.pgn"))); }
    static QString fixture(const QString &name);

    servicestest::TemporaryRoots m_roots;
};

// The numbers of a set in its order.
QList<int> numbers(const GameSet &set);
// The numbers of a set sorted.
QList<int> sorted(const GameSet &set);

} // namespace searchtest
