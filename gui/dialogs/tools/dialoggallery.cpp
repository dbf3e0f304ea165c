// Opens each dialog in turn over fixture data and writes one PNG per dialog into the folder
// given as the argument. Run under Xvfb: build/bin/dialog-gallery OUTDIR
#include <dialog.h>
#include <messagedialog.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFont>
#include <QLabel>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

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

    return g_failures == 0 ? 0 : 1;
}
