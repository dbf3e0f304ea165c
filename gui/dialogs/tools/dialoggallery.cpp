// Opens each dialog in turn over fixture data and writes one PNG per dialog into the folder
// given as the argument. Run under Xvfb: build/bin/dialog-gallery OUTDIR
#include <aboutdialog.h>
#include <annotationdialog.h>
#include <enginedialog.h>
#include <exportdialog.h>
#include <preferencesdialog.h>
#include <dialog.h>
#include <logdialog.h>
#include <reportdialog.h>
#include <runtimeinfo.h>
#include <urldialog.h>
#include <messagedialog.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFont>
#include <QLabel>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <database.h>
#include <gameset.h>
#include <log.h>
#include <paths.h>
#include <services.h>

#include <functional>

namespace {

QString g_folder;
int g_failures = 0;

void save(QWidget *window, const QString &name)
{
    window->raise();
    window->activateWindow();
    QApplication::processEvents();
    const QString path = QDir(g_folder).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        QTextStream(stderr) << "dialog-gallery: cannot write " << path << '\n';
        ++g_failures;
        return;
    }
    QTextStream(stdout) << path << '\n';
}

// Grabs the active modal window as soon as it is shown, then closes it.
void grabModal(const QString &name)
{
    QTimer::singleShot(300, [name] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            QTextStream(stderr) << "dialog-gallery: no window for " << name << '\n';
            ++g_failures;
            return;
        }
        save(modal, name);
        modal->close();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
}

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
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    if (argc < 2) {
        QTextStream(stderr) << "usage: dialog-gallery OUTDIR\n";
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillon Pro"));
    window.resize(900, 640);
    window.show();
    window.activateWindow();
    QApplication::processEvents();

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
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
    }
    grabModal(QStringLiteral("messagedialog-savefile"));
    MessageDialog::saveFile(QStringLiteral("PGN database (*.pgn)"), QStringLiteral("Export games"), QString(),
                            fixtures.filePath(QStringLiteral("games.pgn")));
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
    dialog.exec();

    // The dialogs of the help menu and the live relay, over folders of their own.
    Paths::overrideDefaultRoots(fixtures.filePath(QStringLiteral("documents")), fixtures.filePath(QStringLiteral("cache")),
                                fixtures.filePath(QStringLiteral("config")));
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    auto *log = new Log;
    Services::add(static_cast<AbstractLog *>(log));
    log->information(LogArea::Database, QStringLiteral("Opened \"Club games.tqp\" (2,345 games)"));
    log->warning(LogArea::Engine, QStringLiteral("Stockfish did not answer \"isready\" in time"));
    log->error(LogArea::PGN, QStringLiteral("Broken tag in line 7 of Openings.pgn"));
    log->information(LogArea::Helper, QStringLiteral("Helper started"));
    const QString runtime = RuntimeInfo::information({{QStringLiteral("Play"), nullptr}});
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
    runtimeDialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
    grabModal(QStringLiteral("logdialog-runtime"));
    runtimeDialog.exec();
    ReportDialog report(&window);
    report.findChild<QPlainTextEdit *>(QStringLiteral("reportEdit"))
        ->setPlainText(QStringLiteral("The engine stops after the first move of an annotation."));
    grabModal(QStringLiteral("reportdialog"));
    report.exec();

    // The settings dialogs over a fresh settings store, an empty database and stockfish.
    AnnotationDialog annotation(&window);
    grabModal(QStringLiteral("annotationdialog"));
    annotation.exec();
    EngineData stockfish;
    stockfish.setExecutable(QStringLiteral("/usr/games/stockfish"));
    stockfish.setLabel(QStringLiteral("Stockfish"));
    if (stockfish.retrieveOptionList()) {
        EngineDialog engine(&window);
        engine.setEngineData(stockfish, EngineDialog::GlobalSettings);
        engine.setEditableLabel(true);
        grabModal(QStringLiteral("enginedialog-stockfish"));
        engine.exec();
        EngineDialog about(&window);
        about.setEngineData(stockfish, EngineDialog::CurrentSettings);
        about.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        grabModal(QStringLiteral("enginedialog-about"));
        about.exec();
    }
    Database database(fixtures.filePath(QStringLiteral("Club games.tqp")));
    QFile::remove(database.filename());
    if (database.create()) {
        ExportDialog exportDialog(GameSet::allGames(&database), &window);
        grabModal(QStringLiteral("exportdialog"));
        exportDialog.exec();
    }
    const char *pages[] = {"board", "notation", "moves", "engines", "advanced"};
    for (int page = 0; page < 5; ++page) {
        PreferencesDialog preferences(&window);
        preferences.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(page);
        grabModal(QStringLiteral("preferences-%1").arg(QLatin1String(pages[page])));
        preferences.exec();
    }

    return g_failures == 0 ? 0 : 1;
}
