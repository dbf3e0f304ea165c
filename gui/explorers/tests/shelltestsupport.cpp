/*
 * Prepares the surroundings of the shell's tests: games built from move text, database files
 * written and opened again, and a fixture whose document and cache roots lie in a temporary
 * folder. SetUp() must run before path() is used, because it makes that folder.
 */
#include "shelltestsupport.h"

#include "clipboard.h"
#include "shellmessages.h"

#include <appenvironment.h>
#include <configuration.h>
#include <database.h>
#include <databasefactory.h>
#include <paths.h>
#include <services.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace shelltest {

Game makeGame(const QString &white, const QString &black, const QString &moves)
{
    Game game;
    game.setTag(QStringLiteral("White"), white);
    game.setTag(QStringLiteral("Black"), black);
    for (const QString &move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        game.addMove(move);
    // Tests count plies from the start, and building the game must not make it look edited.
    game.goToStart();
    game.setModified(false);
    return game;
}

QString writeDatabase(const QString &path, const QList<Game> &games)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Released on return, so the file is no longer held here when openDatabase() opens it.
    std::unique_ptr<Database> database(CreateFactory::create(path));
    EXPECT_TRUE(database && database->create());
    for (const Game &game : games)
        EXPECT_TRUE(database->appendGame(game));
    return path;
}

Database *openDatabase(const QString &path)
{
    Database *database = DatabaseFactory::database(path);
    EXPECT_TRUE(database && database->open()) << path.toStdString();
    return database;
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TQP_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    widget->show();
    QTest::qWait(100);
    EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void ShellTest::SetUp()
{
    // This comes first because path() reads m_root.
    m_root = std::make_unique<QTemporaryDir>();
    Paths::setDocumentRoot(path(QStringLiteral("documents")));
    Paths::setCacheRoot(path(QStringLiteral("cache")));
    ShellMessages::script({});
    // The clipboard service, made on first use as the application makes it.
    Services::setFactory<Clipboard>([] { return new Clipboard; });
    // Nothing leaves this machine: no session with the service server.
    apptest::setSetting(Configuration::advancedOnlineInformation, false);
}

void ShellTest::TearDown()
{
    // Objects left to deleteLater() are destroyed now, while the scripted boxes are still in force
    // and before the unscripted ones are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShellMessages::unscriptedCount(), 0) << "boxes shown: " << ShellMessages::shownTexts().join(QLatin1String(" | ")).toStdString();
    ShellMessages::endScript();
    apptest::resetSettings();
}

} // namespace shelltest
