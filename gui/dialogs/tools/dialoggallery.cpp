// Opens each dialog in turn over fixture data and writes one PNG per dialog into the folder
// given as the argument. Run under Xvfb: build/bin/dialog-gallery OUTDIR
#include <aboutdialog.h>
#include <annotationdialog.h>
#include <ecobrowserdialog.h>
#include <selectmovesdialog.h>
#include <positionsearchdialog.h>
#include <tablebasedialog.h>
#include <tablebasequery.h>
#include <enginedialog.h>
#include <exportdialog.h>
#include <preferencesdialog.h>
#include <dialog.h>
#include <logdialog.h>
#include <managedatabasedialog.h>
#include <reportdialog.h>
#include <runtimeinfo.h>
#include <urldialog.h>
#include <messagedialog.h>
#include <pathdialog.h>
#include <setupdialog.h>
#include <boardpreview.h>
#include <bookdialog.h>
#include <calendardialog.h>
#include <commentdialog.h>
#include <editheaderdialog.h>
#include <promotiondialog.h>
#include <reorderdialog.h>
#include <variationdialog.h>
#include <daterangedialog.h>

#include <database.h>
#include <searchedit.h>
#include <tagcompleter.h>

#include <configuration.h>
#include <enginelist.h>
#include <moveformatter.h>
#include <figurinefont.h>
#include <paths.h>
#include <piecetheme.h>
#include <services.h>
#include <squaretheme.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <gameset.h>
#include <log.h>
#include <setupboardview.h>
#include <setupboardwidget.h>

#include <functional>
#include <game.h>

namespace {

// Set once in main() from the command line, before the first picture is taken; save() and the
// screen shots build their paths on it.
QString g_folder;
// Counts the failures reported on the way. A failure does not stop the run; it only turns the exit
// status to 1 at the end.
int g_failures = 0;

// Renders the widget itself into the picture, so neither the window frame nor other windows on top
// appear in it. Written paths go to standard output and errors to standard error, which keeps the
// list of pictures usable by a script.
void save(QWidget *window, const QString &name)
{
    window->raise();
    window->activateWindow();
    // Lets pending show, layout and paint events run, so that the picture has the window's final
    // state.
    QApplication::processEvents();
    const QString path = QDir(g_folder).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        QTextStream(stderr) << "dialog-gallery: cannot write " << path << '\n';
        ++g_failures;
        return;
    }
    QTextStream(stdout) << path << '\n';
}

// A step the pictures depend on: a failed one is reported and counted, and the gallery goes on.
bool check(bool ok, const QString &what)
{
    if (!ok) {
        QTextStream(stderr) << "dialog-gallery: " << what << '\n';
        ++g_failures;
    }
    return ok;
}

// Grabs the active modal window as soon as it is shown, then closes it.
void grabModal(const QString &name)
{
    // Call this directly before the statement that opens the modal window. That statement blocks,
    // and the timer fires inside its event loop 300 ms later, taking whichever modal window is
    // active then. One call serves one window. The name is captured by value, because the caller's
    // string is gone by the time the timer fires.
    QTimer::singleShot(300, [name] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            QTextStream(stderr) << "dialog-gallery: no window for " << name << '\n';
            ++g_failures;
            return;
        }
        save(modal, name);
        // A window may refuse its close event, so a dialog is rejected as well; otherwise the
        // blocking call in main() would not return and the gallery would stand still.
        modal->close();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
}

// A notation panel stand-in: the game text with the line of its current move, found by
// the dialogs' placement as the real notation view is.
class NotationStandIn : public QTextBrowser
{
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;
    int currentLine = 3;

    // Invokable, so that it can be called by name through the meta-object, without the caller
    // knowing this class. That is also why the class needs Q_OBJECT and the moc file included at
    // the end.
    Q_INVOKABLE QRect moveCoordinates() const
    {
        const int height = fontMetrics().lineSpacing();
        const QPoint topLeft = viewport()->mapToGlobal(QPoint(0, 4 + currentLine * height));
        return QRect(topLeft, QSize(viewport()->width(), height));
    }
};

QString longText()
{
    QString text = QStringLiteral("<h3>Database check</h3><p>The following games were read with warnings:</p><ul>");
    for (int game = 1; game <= 40; ++game)
        text += QStringLiteral("<li>Game %1: unknown tag value in line %2, taken as text.</li>").arg(game).arg(game * 17);
    return text + QStringLiteral("</ul>");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuillonProGallery"));
    QApplication::setApplicationName(QStringLiteral("QuillonProGallery"));
    // A fixed family and a size in pixels keep the pictures from depending on the desktop's font
    // and screen resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the application's dialogs and writes a PNG of each."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The folder for the PNG files, made when missing."));
    parser.process(application);
    // showHelp() prints the usage and ends the program with status 2, so past this point there is
    // exactly one argument.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    g_folder = parser.positionalArguments().constFirst();
    QDir().mkpath(g_folder);
    // Makes Qt draw the file and folder choosers as its own widgets. A native chooser would be no
    // widget of this process, and grabModal() could neither find nor grab it.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Settings of its own, and the shipped themes of the build's data folder.
    QTemporaryDir settings;
    // Must precede the first settings object, since the path applies only to those made
    // afterwards. The folder is temporary and removed when main() ends, so a run starts without
    // stored settings and leaves none behind.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    Services::add(new Configuration);
    // The themes below are restored only after the configuration is registered and the data folder
    // is known.
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    PieceTheme::defaultTheme()->restoreConfiguration();
    SquareTheme::defaultTheme()->restoreConfiguration();
    // The figurine font of move texts, as the application loads it at start-up.
    FigurineFont::load();

    // The parent of most dialogs below. It is declared before them and so destroyed after them.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillon Pro"));
    window.resize(900, 640);
    window.show();
    window.activateWindow();
    QApplication::processEvents();

    // The pattern of all the modal pictures: arm the grab, then make the blocking call. The
    // answers are of no interest, as each window is dismissed by the timer.
    grabModal(QStringLiteral("messagedialog-warning"));
    MessageDialog::warning(QStringLiteral("The database \"Club games.tqp\" is opened by another operation."));
    grabModal(QStringLiteral("messagedialog-information"));
    MessageDialog::information(QStringLiteral("2,345 games were imported."));
    grabModal(QStringLiteral("messagedialog-question"));
    MessageDialog::questionCancel(QStringLiteral("The game was changed. Save the changes?"),
                                  QStringLiteral("Save"), QStringLiteral("Discard"));
    grabModal(QStringLiteral("messagedialog-yesnocancel"));
    MessageDialog::yesNoCancel(QStringLiteral("Replace the game in the database?"));
    grabModal(QStringLiteral("longmessagedialog"));
    MessageDialog::information(longText(), QStringLiteral("Import"));
    // Choosers over a folder of fixture files.
    QTemporaryDir fixtures;
    for (const char *name : {"Club games.pgn", "Openings.pgn", "Work.tqp", "Endgames/Rooks.pgn", "Syzygy/KQvK.rtbw"}) {
        const QString path = fixtures.filePath(QString::fromLatin1(name));
        // QFile does not create folders, so Endgames and Syzygy have to be made before their
        // files.
        QDir().mkpath(QFileInfo(path).path());
        // Opening for writing is enough to create the file; the temporary object closes it again
        // at the end of the statement, leaving it empty.
        QFile(path).open(QIODevice::WriteOnly);
    }
    grabModal(QStringLiteral("messagedialog-savefile"));
    MessageDialog::saveFile(QStringLiteral("PGN database (*.pgn)"), QStringLiteral("Export games"), QString(),
                            fixtures.filePath(QStringLiteral("games.pgn")));
    // The key must be the same as the one handed to selectDirectory() below, and the path has to
    // be stored before the chooser opens.
    MessageDialog::setDefaultPath(QStringLiteral("Gallery"), fixtures.filePath(QStringLiteral("Syzygy")));
    grabModal(QStringLiteral("messagedialog-selectdirectory"));
    MessageDialog::selectDirectory(QStringLiteral("Choose the tablebase folder"), QStringLiteral("Gallery"));

    // A dialog placed above the current move of a notation stand-in.
    Dialog dialog(&window);
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A dialog of the application (the dialog base)."), &dialog));
    dialog.resize(360, 120);
    grabModal(QStringLiteral("dialog"));
    // Returns once the timer has rejected the dialog, so the object on the stack can be left to
    // the end of main().
    dialog.exec();

    // The dialogs of the help menu and the live relay, over folders of their own.
    Paths::overrideDefaultRoots(fixtures.filePath(QStringLiteral("documents")), fixtures.filePath(QStringLiteral("cache")),
                                fixtures.filePath(QStringLiteral("config")));
    // Set again after the other roots were replaced, so that the data folder is the build's
    // whatever the call above did to it.
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    auto *log = new Log;
    // The cast registers the log under its interface type. The plain pointer is kept to write the
    // entries, which cover information, warning and error, so that the log window has one of each
    // kind to show.
    Services::add(static_cast<AbstractLog *>(log));
    log->information(LogArea::Database, QStringLiteral("Opened \"Club games.tqp\" (2,345 games)"));
    log->warning(LogArea::Engine, QStringLiteral("Stockfish did not answer \"isready\" in time"));
    log->error(LogArea::PGN, QStringLiteral("Broken tag in line 7 of Openings.pgn"));
    log->information(LogArea::Helper, QStringLiteral("Helper started"));
    const QString runtime = RuntimeInfo::information({{QStringLiteral("Play"), nullptr}});
    // Has to be on the clipboard before the dialog is built. As the address of a relay viewer
    // page, it is turned into the proposal games.pgn in the folder round3.
    QGuiApplication::clipboard()->setText(QStringLiteral("https://live.example.org/round3/tfd.htm"));
    grabModal(QStringLiteral("urldialog"));
    UrlDialog::getUrl(&window);
    AboutDialog about(&window);
    grabModal(QStringLiteral("aboutdialog"));
    about.exec();
    LogDialog logDialog(&window);
    logDialog.setRuntimeInformation(runtime);
    grabModal(QStringLiteral("logdialog"));
    logDialog.exec();
    LogDialog runtimeDialog(&window);
    runtimeDialog.setRuntimeInformation(runtime);
    // Pages are picked by index on a tab widget found by its object name, here and below. Renaming
    // the widget or reordering its pages in a dialog has to be followed here, or a picture shows
    // another page than its name says.
    runtimeDialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
    grabModal(QStringLiteral("logdialog-runtime"));
    runtimeDialog.exec();
    ReportDialog report(&window);
    report.findChild<QPlainTextEdit *>(QStringLiteral("reportEdit"))
        ->setPlainText(QStringLiteral("The engine stops after the first move of an annotation."));
    grabModal(QStringLiteral("reportdialog"));
    report.exec();

    // The settings dialogs over a fresh settings store, an empty database and stockfish.
    EngineData stockfish;
    stockfish.setExecutable(QStringLiteral("/usr/games/stockfish"));
    stockfish.setLabel(QStringLiteral("Stockfish"));
    // False when the engine gives no option list, for instance because it is not installed. The
    // engine pictures are then left out, and that is not counted as a failure.
    const bool haveStockfish = stockfish.retrieveOptionList();
    if (haveStockfish) {
        EngineList engines;
        engines.append(stockfish);
        // Stored before the annotation and preferences dialogs are built, so that they can find an
        // engine in the settings.
        engines.save(EngineList::settingsGroup);
    }
    AnnotationDialog annotation(&window);
    grabModal(QStringLiteral("annotationdialog"));
    annotation.exec();
    if (haveStockfish) {
        // Each picture gets a dialog of its own, so that the page or mode chosen for one does not
        // carry over to the next.
        EngineDialog engine(&window);
        engine.setEngineData(stockfish, EngineDialog::GlobalSettings);
        engine.setEditableLabel(true);
        grabModal(QStringLiteral("enginedialog-stockfish"));
        engine.exec();
        EngineDialog engineAbout(&window);
        engineAbout.setEngineData(stockfish, EngineDialog::CurrentSettings);
        engineAbout.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        grabModal(QStringLiteral("enginedialog-about"));
        engineAbout.exec();
        // As the play tab shows the engine of its game.
        EngineDialog playing(&window);
        playing.setReadOnly(true);
        playing.setEngineData(stockfish, EngineDialog::CurrentSettings);
        grabModal(QStringLiteral("enginedialog-readonly"));
        playing.exec();
    }
    Database database(fixtures.filePath(QStringLiteral("Club games.tqp")));
    // The fixture folder already holds an empty file of this name, made for the choosers. It has
    // to go before a real database is created in its place.
    QFile::remove(database.filename());
    if (database.create()) {
        ExportDialog exportDialog(GameSet::allGames(&database), &window);
        grabModal(QStringLiteral("exportdialog"));
        exportDialog.exec();
    }
    // The names stand in the order of the tabs, as the same index selects the page and names the
    // file: index 2 gives preferences-moves. A page added to the dialog needs a name here and a
    // higher loop limit.
    const char *pages[] = {"board", "notation", "moves", "engines", "advanced"};
    for (int page = 0; page < 5; ++page) {
        PreferencesDialog preferences(&window);
        preferences.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(page);
        grabModal(QStringLiteral("preferences-%1").arg(QLatin1String(pages[page])));
        preferences.exec();
    }

    // The quick-search line completing "Kas" over a database that dbtool makes.
    {
        const QString pgn = fixtures.filePath(QStringLiteral("players.pgn"));
        QFile file(pgn);
        file.open(QIODevice::WriteOnly);
        // All names begin with "Kas", and so do the event and site written below, so the
        // completion has matches from several tags to offer.
        const char *players[][2] = {{"Kasparov, Garry", "Karpov, Anatoly"}, {"Kasimdzhanov, Rustam", "Kasparov, Garry"},
                                    {"Kashdan, Isaac", "Kasparian, Genrikh"}};
        for (const auto &pair : players) {
            file.write(QStringLiteral("[Event \"Kasparov Cup\"]\n[Site \"Kasan\"]\n[White \"%1\"]\n[Black \"%2\"]\n"
                                      "[Result \"1-0\"]\n\n1. e4 1-0\n\n")
                           .arg(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]))
                           .toUtf8());
        }
        // Flushes the text to disk. The import runs in another process, which would otherwise read
        // an incomplete file.
        file.close();
        const QString path = fixtures.filePath(QStringLiteral("players.tqp"));
        // Waits for the tool to finish, so the database file is complete when it is opened next.
        // The tool is expected beside the gallery's own binary.
        QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/dbtool"),
                          {QStringLiteral("--cache"), fixtures.filePath(QStringLiteral("cache")), QStringLiteral("import"),
                           path, pgn});
        Database playerBase(path);
        playerBase.openReadonly();
        // A past search that also begins with "Kas", stored before the search line is made.
        Services::configuration()->setValue(Configuration::searchHistory, QStringList{QStringLiteral("Kasparov 1-0")});
        QWidget panel;
        panel.resize(520, 60);
        // A child of the panel, though it lives on the stack. Declared after the panel, it is
        // destroyed first and takes itself off the panel, which therefore does not delete it a
        // second time.
        SearchEdit edit(&playerBase, &panel);
        edit.setGeometry(10, 15, 500, 30);
        panel.show();
        edit.setFocus();
        QApplication::processEvents();
        // Typed key by key rather than set as a text, since a completer reacts to what the user
        // types and not to setText().
        QTest::keyClicks(&edit, QStringLiteral("Kas"));
        QTest::qWait(300);
        QScreen *screen = panel.screen();
        // The completion list is a window of its own, which a grab of the panel would miss. So the
        // frames of both are joined, widened by 4 pixels on each side, and that area is cut from
        // the screen. Both windows must be visible by then, hence the wait before.
        const QRect area = panel.frameGeometry().united(edit.tagCompleter()->popup()->frameGeometry()).adjusted(-4, -4, 4, 4);
        const QString shot = QDir(g_folder).filePath(QStringLiteral("searchedit-completion.png"));
        screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(shot);
        QTextStream(stdout) << shot << '\n';
    }

    // The database management window, each page, over games with two extra tags and one game marked.
    {
        const QString pgn = fixtures.filePath(QStringLiteral("extra.pgn"));
        QFile file(pgn);
        file.open(QIODevice::WriteOnly);
        for (int game = 1; game <= 12; ++game) {
            // Game n pairs Player n with Player n + 1, so the inner names occur with both colours.
            // The extra tags are left out where n divides by 3: games 3, 6, 9 and 12 have none,
            // the other eight have both.
            file.write(QStringLiteral("[Event \"Open\"]\n[White \"Player %1\"]\n[Black \"Player %2\"]\n[Result \"1-0\"]\n%3\n"
                                      "1. e4 e5 1-0\n\n")
                           .arg(game)
                           .arg(game + 1)
                           .arg(game % 3 ? QStringLiteral("[Opening \"Open Game\"]\n[Source \"Club\"]\n") : QString())
                           .toUtf8());
        }
        file.close();
        const QString path = fixtures.filePath(QStringLiteral("Club archive.tqp"));
        // The exit code is checked here: anything but 0, including the negative values for a tool
        // that cannot start or crashes, is reported and counted.
        check(QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/dbtool"),
                  {QStringLiteral("--cache"), fixtures.filePath(QStringLiteral("cache")), QStringLiteral("import"),
                      path, pgn})
                == 0,
            QStringLiteral("dbtool could not import ") + pgn);
        Database managed(path);
        check(bool(managed.open()), QStringLiteral("cannot open ") + path);
        // Opening leaves indexing to run on its own while the database is locked for it. The
        // changes below wait until the lock is gone, for 60,000 ms at most; the wait keeps the
        // event loop going.
        check(QTest::qWaitFor([&] { return !managed.isLockedBy(DatabaseProtection::Indexing); }, 60000),
            QStringLiteral("the index of %1 was not ready in a minute").arg(path));
        managed.toggleDeleted(2, true);
        // The mark and the list of players are in place before the dialog is built over this
        // database.
        managed.setConfiguration(Database::ConfigFlipPlayers, QStringList {QStringLiteral("Player 1"), QStringLiteral("Me*")});
        ManageDatabaseDialog manage(&managed, &window);
        manage.setSortingAllowed(true);
        // Shown without blocking, so the pages can be turned and saved directly, with no need for
        // grabModal().
        manage.show();
        const char *manPages[] = {"cleanup", "statistics", "duplicates", "flip", "extratags"};
        auto *tabs = manage.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        for (int page = 0; page < 5; ++page) {
            tabs->setCurrentIndex(page);
            // The wait runs the event loop, so that work started by the page change can reach the
            // window. The last page, extratags, is given 1500 ms instead of 100.
            QTest::qWait(page == 4 ? 1500 : 100);
            save(&manage, QStringLiteral("managedatabase-%1").arg(QLatin1String(manPages[page])));
        }
        manage.close();
    }

    // The preview of an engine line, three plies in.
    {
        Analysis line;
        // The moves are given as bare squares, so they have meaning only together with the board
        // they start from; the same start position goes to the parser, the formatter and the
        // preview.
        line.fromString(QStringLiteral("info depth 14 seldepth 18 multipv 1 score cp 35 nodes 97789 nps 377563 time 259 "
                                       "pv d2d4 g8f6 c2c4 e7e6 g1f3 d7d5 g2g3 f8e7 b1c3 c7c5"),
                        Board::p_standardBoard);
        line.format(Board::p_standardBoard, Analysis::StandardFormat, 1);
        BoardPreview preview(&window);
        preview.setPosition(Board::p_standardBoard);
        preview.setAnalysis(line, 3);
        preview.moveTo(QPoint(200, 150));
        preview.show();
        // The preview is shown and not executed, so it is given time to appear and then saved
        // directly.
        QTest::qWait(300);
        save(&preview, QStringLiteral("boardpreview"));
    }

    // The set-up dialog: a legal position with its FEN line, then an illegal one.
    {
        SetupDialog setup(&window);
        // The fields agree with one another: Black has just played d7-d5 beside the pawn on e5,
        // which makes d6 the en passant square, and kings and rooks stand at home for all four
        // castling rights.
        setup.setPosition(Board(QStringLiteral("r3k2r/pp3ppp/2n5/3pP3/8/5N2/PP3PPP/R3K2R w KQkq d6 0 14")));
        grabModal(QStringLiteral("setupdialog"));
        setup.exec();
        // The rejected dialog keeps its position and can be executed again. The second picture
        // needs only the other page, set before the grab is armed.
        setup.findChild<QTabWidget *>()->setCurrentIndex(1);
        grabModal(QStringLiteral("setupdialog-advanced"));
        setup.exec();
    }
    {
        SetupDialog setup(&window);
        setup.setPosition(Board(QStringLiteral("8/8/3k4/8/8/3K4/8/8 w - - 0 1")));
        // The position is legal at first. After the board is cleared only a white king and a white
        // queen are put down, and without a black king no position is legal. NoSquare as the
        // origin says that the piece comes from off the board.
        setup.setupBoardWidget()->clear();
        setup.setupBoardWidget()->boardView()->setPieceAt(WhiteKing, 4, NoSquare);
        setup.setupBoardWidget()->boardView()->setPieceAt(WhiteQueen, 3, NoSquare);
        grabModal(QStringLiteral("setupdialog-illegal"));
        setup.exec();
    }

    // The ECO browser on a filtered list, as the header search opens it.
    {
        EcoBrowserDialog eco(&window);
        eco.setEco(QStringLiteral("B90-B99"));
        eco.findChild<QLineEdit *>(QStringLiteral("filterEdit"))->setText(QStringLiteral("sicilian"));
        // Set a second time because the filter text came in between, so that the selection is
        // applied to the filtered list.
        eco.setEco(QStringLiteral("B90-B99"));
        grabModal(QStringLiteral("ecobrowserdialog"));
        eco.exec();
    }

    // The move selection over canned merits (the gallery runs no helper), two moves preselected.
    {
        SelectMovesDialog select(&window);
        // Both preselected moves also occur among the canned lines below, so they have rows to be
        // selected in.
        select.setMoves(Board(QStringLiteral("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4")),
                        QStringLiteral("f3g5 d2d4"));
        QList<QString> lines;
        // One line per move, each with the same score and merit, so the lines differ in their
        // moves alone.
        for (const char *move : {"e1g1", "d2d3", "f3g5", "d2d4", "b1c3", "c2c3", "d1e2", "c4b5", "a2a4", "h2h3"})
            lines.append(QStringLiteral("info depth 12 score cp 30 merit 4 pv %1").arg(QLatin1String(move)));
        select.merits(lines);
        grabModal(QStringLiteral("selectmovesdialog"));
        select.exec();
    }

    // The position search: the exact position, then a material search with the bishop row.
    {
        PositionSearchDialog search(&window);
        search.setGameCount(2345);
        search.setCopyPosition(Board(QStringLiteral("r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 5")));
        grabModal(QStringLiteral("positionsearchdialog"));
        search.exec();
        // The same dialog is used again: only the mode and the marked squares change between the
        // two pictures, and both are set before the second grab is armed.
        search.findChild<QComboBox *>(QStringLiteral("modeCombo"))->setCurrentIndex(3);
        search.setupBoardWidget()->boardView()->setMarkedSquares({8, 1});
        grabModal(QStringLiteral("positionsearchdialog-material"));
        search.exec();
    }

    // The online tablebase over a canned answer and best line (the gallery has no service).
    {
        TablebaseDialog tablebase(&window);
        const Board won(QStringLiteral("8/8/8/4k3/8/8/8/3QK3 w - - 0 60"));
        tablebase.setPosition(won);
        // The first line names the position the answer belongs to, so it is built from the same
        // board that the dialog and the query receive.
        QStringList answer {QStringLiteral("moves ") + won.toFen()};
        // Each entry becomes one answer line, such as "d1d4 x Win 9". Wins, a draw and a loss are
        // all present, so the picture shows every kind of result used here, and some distances are
        // equal.
        const struct
        {
            const char *move;
            const char *word;
            int distance;
        } moves[] = {{"d1d4", "Win", 9}, {"d1d5", "Win", 9}, {"d1g4", "Win", 10}, {"d1b3", "Win", 11},
            {"e1e2", "Win", 11}, {"d1d8", "Draw", 0}, {"d1d6", "Loss", 2}};
        for (const auto &m : moves)
            answer << QStringLiteral("%1 x %2 %3").arg(QLatin1String(m.move), QLatin1String(m.word)).arg(m.distance);
        auto *query = tablebase.findChild<TablebaseQuery *>();
        query->setTablebaseContent(answer.join(QLatin1Char('\n')), won);
        // The content was put in without a request, so no reply arrives to announce it. The signal
        // is emitted by hand to let the dialog take up the answer.
        emit query->updated();
        // The line starts from the same position, with d1d4, the first move of the answer above.
        tablebase.findChild<TablebaseLineQuery *>()->parseResponse(
            QStringLiteral("d1d4 e5e6 e1e2 e6f5 e2f3 f5e6 f3f4 e6f6 d4d5 f6g6 d5e5 g6f7 f4g5 f7g8"));
        grabModal(QStringLiteral("tablebasedialog"));
        tablebase.exec();
    }

    // The date choosers: one date, and a range across two months.
    {
        CalendarDialog calendar(&window);
        // A leap day, valid because 2024 divides by 4; with another year the date may be invalid.
        calendar.setDate(QDate(2024, 2, 29));
        grabModal(QStringLiteral("calendardialog"));
        calendar.exec();
        DateRangeDialog range(&window);
        // The range runs over the turn of the year, so its two ends lie in different months and
        // different years.
        range.setStartingDate(QDate(2023, 11, 18));
        range.setFinishDate(QDate(2024, 1, 7));
        grabModal(QStringLiteral("daterangedialog"));
        range.exec();
    }

    // The game editors over a notation panel: comment, promotion, the variation pop-up and
    // the order of variations.
    {
        Game game;
        for (const char *move : {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"})
            game.addMove(QString::fromLatin1(move));
        // Node 4 is the position after 2...Nc6, the fourth move added. Each new variation leaves
        // the game on its own move, so the game returns here before the next one, and a last time
        // so that the pop-up opens on the branch.
        game.goToNode(4);
        game.addVariation(QStringLiteral("Bc4"));
        game.addNag(GoodMove);
        game.goToNode(4);
        game.addVariation(QStringLiteral("d4"));
        game.addNag(SpeculativeMove);
        game.goToNode(4);
        game.addVariation(QStringLiteral("Nc3"));
        game.goToNode(4);
        // A window of its own to stand for a game tab: the dialogs below take it as parent and can
        // find the notation panel among its children.
        QWidget tab;
        tab.setWindowTitle(QStringLiteral("Club games"));
        tab.resize(640, 420);
        auto *tabLayout = new QVBoxLayout(&tab);
        auto *notation = new NotationStandIn(&tab);
        notation->setPlainText(QStringLiteral("Ruy Lopez\n\n1.e4 e5 2.Nf3 Nc6\n3.Bb5 (3.Bc4! Bc5) (3.d4!? exd4) (3.Nc3 Nf6)\n"
                                              "3...a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6\n8.c3 O-O 9.h3 *"));
        tabLayout->addWidget(notation);
        tab.move(40, 40);
        tab.show();
        // The panel's place on the screen counts from here on, both for its move coordinates and
        // for the screen shot, so it has to be really shown. A timeout is counted, and the run
        // goes on.
        if (!QTest::qWaitForWindowExposed(&tab))
            ++g_failures;
        QApplication::processEvents();

        CommentDialog comment(&tab);
        comment.setText(QStringLiteral("The Spanish game: White keeps up the pressure on e5. [diagram]"));
        grabModal(QStringLiteral("commentdialog"));
        comment.exec();

        PromotionDialog promotion(&tab);
        grabModal(QStringLiteral("promotiondialog-white"));
        // selectPiece() opens the dialog itself and blocks, so the grab is armed before each call.
        // One object serves both colours.
        promotion.selectPiece(White);
        grabModal(QStringLiteral("promotiondialog-black"));
        promotion.selectPiece(Black);

        // On the heap and without a delete, since the pop-up deletes itself after it is closed. Do
        // not use the pointer after close() below.
        auto *popup = new VariationDialog(&game, &tab);
        popup->show();
        popup->activateWindow();
        QTest::qWait(300);
        {
            // The pop-up with the panel behind it: one shot of the screen around both.
            const QRect area = tab.frameGeometry().united(popup->frameGeometry()).adjusted(-4, -4, 4, 4);
            const QString shot = QDir(g_folder).filePath(QStringLiteral("variationdialog.png"));
            tab.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(shot);
            QTextStream(stdout) << shot << '\n';
        }
        popup->close();

        // Index 1 is the second variation, 3.d4. The reorder dialog then opens on the row of that
        // line instead of the main one.
        game.goToNode(game.variations(4).at(1));
        ReorderDialog reorder(&game, &tab);
        grabModal(QStringLiteral("reorderdialog"));
        reorder.exec();
    }

    // The header editor, each page, over a filled header.
    {
        TagList tags;
        const char *pairs[][2] = {{"White", "Kasparov, Garry"}, {"Black", "Karpov, Anatoly"}, {"WhiteElo", "2740"},
                                  {"BlackElo", "2705"}, {"Event", "World Championship 32nd"}, {"Site", "Moscow URS"},
                                  {"Date", "1985.11.09"}, {"EventDate", "1985.09.03"}, {"Round", "24"}, {"ECO", "B85"},
                                  {"Result", "1-0"}, {"Annotator", "Club trainer"}, {"Source", "Club library"}};
        for (const auto &pair : pairs)
            tags.setValue(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        for (int page = 0; page < 2; ++page) {
            // Built without a database, so the tags come from setTags() alone; they are set anew
            // for each page because each has its own dialog.
            EditHeaderDialog header(nullptr, 0, &window);
            header.setTags(tags);
            header.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(page);
            grabModal(page == 0 ? QStringLiteral("editheaderdialog") : QStringLiteral("editheaderdialog-extra"));
            header.exec();
        }
    }

    // The path lists: the CTG books, and the tablebase folders of a path field.
    {
        QStringList books;
        for (const char *name : {"Books/Modern openings.ctg", "Books/Club repertoire.ctg", "Books/Endgame studies.ctg"}) {
            const QString path = fixtures.filePath(QString::fromLatin1(name));
            QDir().mkpath(QFileInfo(path).path());
            QFile(path).open(QIODevice::WriteOnly);
            books.append(path);
        }
        // The dialog receives no list, so the paths are stored in the configuration before it is
        // built. The files were created above so that the paths exist.
        Services::configuration()->setValue(Configuration::bookFilenames, books);
        BookDialog bookList(&window);
        grabModal(QStringLiteral("bookdialog"));
        bookList.exec();
        PathDialog folders(&window);
        // The mode is chosen before the paths are given. Both folders exist already, made with the
        // files for the choosers.
        folders.setFolderMode(true);
        folders.setPaths({fixtures.filePath(QStringLiteral("Syzygy")), fixtures.filePath(QStringLiteral("Endgames"))});
        grabModal(QStringLiteral("pathdialog-folders"));
        folders.exec();
    }

    // 0 tells a calling script that no failure was counted, 1 that at least one was; wrong
    // arguments have ended the program earlier with 2.
    return g_failures == 0 ? 0 : 1;
}

#include "dialoggallery.moc"
