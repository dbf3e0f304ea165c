// Shows the shell's status bar with running operations, its task menu, and the shortcut table,
// and writes one PNG each into the folder given (screenshots under Xvfb).
#include "progressstatus.h"
#include "shortcutmap.h"
#include "shortcuttablewidget.h"

#include <fontawesome.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FontAwesome::registerFont();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the status bar with running operations, its task menu and the shortcut table, "
                       "and writes a PNG of each."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
        QStringLiteral("The folder for the PNG files, made when missing (default: the current folder)."),
        QStringLiteral("[folder]"));
    parser.process(application);
    if (parser.positionalArguments().size() > 1)
        parser.showHelp(2);
    const QString folder = parser.positionalArguments().value(0, QDir::currentPath());
    QDir().mkpath(folder);

    QMainWindow window;
    auto *status = new ProgressStatus(&window);
    window.setStatusBar(status);
    window.setCentralWidget(new QWidget);
    window.resize(720, 160);
    window.move(40, 300);
    window.show();
    status->started(1, QStringLiteral("Importing games.pgn"), true);
    status->started(2, QStringLiteral("Building search index"), false);
    status->progressChanged(1, 42);
    status->progressChanged(2, 7);

    ShortcutMap map;
    ShortcutTableWidget table(nullptr, &map);
    table.restore();
    table.resize(520, 420);
    table.show();

    int failed = 0;
    const auto save = [&](QWidget *widget, const QString &name) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!widget || !widget->grab().save(path)) {
            std::fprintf(stderr, "shell-gallery: cannot write %s\n", qPrintable(path));
            failed = 1;
        }
    };
    QTimer::singleShot(300, [&] {
        save(&window, QStringLiteral("progressstatus.png"));
        save(&table, QStringLiteral("shortcuttable.png"));
        status->showTasks();
        QTimer::singleShot(300, [&] {
            save(status->taskMenu(), QStringLiteral("taskmenu.png"));
            if (status->taskMenu())
                status->taskMenu()->close();
            QApplication::exit(failed);
        });
    });
    return application.exec();
}
