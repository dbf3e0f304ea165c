/*
 * Prepares a separate home for a program that saves pictures of widgets, then supplies it with
 * games, databases and a tab that steps through them. The constructor needs a running
 * QApplication, because it asks for the program's directory and sets the application font; the
 * services it registers come after the paths and names they may read. Saving a picture and making
 * a database report trouble through one method that counts failures, so a run carries on past a
 * bad item. The tab moves the game's position first and redraws the board afterwards.
 */
#include "galleryroot.h"

#include "clipboard.h"
#include "shellmessages.h"

#include <configuration.h>
#include <database.h>
#include <databasefactory.h>
#include <fontawesome.h>
#include <log.h>
#include <palette.h>
#include <paths.h>
#include <piecetheme.h>
#include <services.h>
#include <squaretheme.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSettings>
#include <QTextStream>
#include <QWidget>

GalleryRoot::GalleryRoot(const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    // The engines the gallery starts get a home in the temporary folder.
    QDir().mkpath(path(QStringLiteral("home/Documents/TORVEX Zerez")));
    // Both variables act on processes started later, which inherit this environment. The loader
    // reads LD_PRELOAD only when a process starts, so this one is unaffected.
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(path(QStringLiteral("home"))));
    if (const QString library = binDir() + QStringLiteral("/libtorvex-testhome.so"); QFile::exists(library))
        qputenv("LD_PRELOAD", QFile::encodeName(library));
    QCoreApplication::setOrganizationName(QStringLiteral("QuillonProGallery"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillonPro"));
    // Must precede the creation of any QSettings object, since setPath does not change existing
    // ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path(QStringLiteral("settings")));
    Paths::overrideDefaultRoots(path(QStringLiteral("documents")), path(QStringLiteral("cache")), path(QStringLiteral("config")));
    // A program in /opt/q/bin gets /opt/q/share/quillonpro; cleanPath folds the "..".
    Paths::setDataRoot(QDir::cleanPath(binDir() + QStringLiteral("/../share/quillonpro")));
    Services::add(new Configuration);
    Services::add(new Log);
    Services::setFactory<Clipboard>([] { return new Clipboard; });
    Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
    ShellMessages::script({});
    // The board's pieces and squares, and the colours, as the window configures them.
    Palette::initializeColors();
    PieceTheme::defaultTheme()->restoreConfiguration();
    SquareTheme::defaultTheme()->restoreConfiguration();
    FontAwesome::registerFont();
    QFontDatabase::addApplicationFont(QStringLiteral(":/data/fonts/figurine.otf"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
}

GalleryRoot::~GalleryRoot()
{
    // Ends the script begun in the constructor, so it lasts as long as this object.
    ShellMessages::endScript();
}

QString GalleryRoot::binDir() const
{
    return QCoreApplication::applicationDirPath();
}

void GalleryRoot::save(QWidget *widget, const QString &name)
{
    const QString file = m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A null widget takes the same failure path as a picture that could not be written.
    if (widget && widget->grab().save(file)) {
        QTextStream(stdout) << file << '\n';
        return;
    }
    fail(QStringLiteral("cannot write %1").arg(file));
}

void GalleryRoot::fail(const QString &what)
{
    QTextStream(stderr) << QFileInfo(QCoreApplication::applicationFilePath()).fileName() << ": " << what << '\n';
    ++m_failures;
}

Game GalleryRoot::game(const QString &white, const QString &black, const QString &moves)
{
    Game game;
    game.setTag(QStringLiteral("White"), white);
    game.setTag(QStringLiteral("Black"), black);
    for (const QString &move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        game.addMove(move);
    // Adding moves advances the position, so the game is rewound before it is returned.
    game.goToStart();
    game.setModified(false);
    return game;
}

Database *GalleryRoot::database(const QString &name, const QList<Game> &games)
{
    const QString file = path(name);
    {
        // The inner scope destroys the creating object before the same file is opened again below.
        std::unique_ptr<Database> created(CreateFactory::create(file));
        if (!created || !created->create()) {
            fail(QStringLiteral("cannot make %1").arg(file));
            return nullptr;
        }
        for (const Game &game : games)
            created->appendGame(game);
    }
    // The caller receives an open database, or nullptr once the failure has been counted.
    Database *database = DatabaseFactory::database(file);
    if (!database || !database->open()) {
        fail(QStringLiteral("cannot open %1").arg(file));
        delete database;
        return nullptr;
    }
    return database;
}

GalleryTab::GalleryTab(Database *database)
    : m_database(database)
{ }

void GalleryTab::handleAction(const Action &action)
{
    // The puzzle panel's next move and jumps; the rest is the base's.
    int plies = 0;
    // A value of 0 advances one ply, any other value two.
    if (action.key() == ActionKey::ShowTheNextPuzzle)
        plies = action.value() != 0 ? 2 : 1;
    else if (action.key() == ActionKey::GoToTheNextPuzzleMove)
        plies = 2;
    // Zero plies means that neither puzzle action matched.
    if (plies > 0) {
        game().forward(plies);
        updateBoard();
        return;
    }
    if (action.key() == ActionKey::MoveTo) {
        game().goToNode((unsigned short)action.value());
        updateBoard();
        return;
    }
    ZerezTab::handleAction(action);
}
