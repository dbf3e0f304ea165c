// Shared by the shell's tests: private document and cache roots, native databases made here,
// and scripted message boxes.
#pragma once

#include <game.h>

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

class Database;
class QWidget;

namespace shelltest {

// A game of the moves (SAN, separated by blanks) with the given players.
Game makeGame(const QString &white, const QString &black, const QString &moves);
// Creates a native database file holding the games; returns its path.
QString writeDatabase(const QString &path, const QList<Game> &games);
// Opens a native database file; the caller owns it.
Database *openDatabase(const QString &path);
// Saves a picture of the widget as <name>.png into the folder TQP_SCREENSHOTS names, if set.
void saveScreenshot(QWidget *widget, const QString &name);

// Each test gets its own documents and cache folders (so its own WorkBase) and scripted boxes;
// a box the test did not script fails it.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    QString path(const QString &name) const { return m_root->path() + QLatin1Char('/') + name; }

    std::unique_ptr<QTemporaryDir> m_root;
};

} // namespace shelltest
