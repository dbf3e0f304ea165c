// Shows the shell's status bar with running operations, its task menu and the shortcut table, then
// the panels and dialogs of panelgallery.h, and writes one PNG each into the folder given, in a
// private settings and document folder (screenshots under Xvfb).
#include "galleryroot.h"
#include "panelgallery.h"
#include "progressstatus.h"
#include "shortcutmap.h"
#include "shortcuttablewidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

// Makes the status bar, shortcut table and task menu pictures itself, then leaves the rest to
// showPanels, which notes its failures in the same root.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the status bar with running operations, its task menu, the shortcut table, the panels "
                       "and the shell's dialogs, and writes a PNG of each."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
        QStringLiteral("The folder for the PNG files, made when missing (default: the current folder)."),
        QStringLiteral("[folder]"));
    parser.process(application);
    // showHelp ends the process, so at most one folder gets past here.
    if (parser.positionalArguments().size() > 1)
        parser.showHelp(2);
    GalleryRoot root(parser.positionalArguments().value(0, QDir::currentPath()));

    {
        // The enclosing block destroys the window, the map and the table before showPanels opens
        // its own widgets.
        QMainWindow window;
        // The window takes the bar over in setStatusBar, so the pointer holds until the block
        // ends.
        auto *status = new ProgressStatus(&window);
        window.setStatusBar(status);
        window.setCentralWidget(new QWidget);
        window.resize(720, 160);
        window.move(40, 300);
        window.show();
        // The numbers 1 and 2 tie each later progress call to its operation. The last argument
        // differs, so that both kinds appear in the picture.
        status->started(1, QStringLiteral("Importing games.pgn"), true);
        status->started(2, QStringLiteral("Building search index"), false);
        status->progressChanged(1, 42);
        status->progressChanged(2, 7);

        // Declared before the table, which gets its address, and therefore destroyed after it.
        ShortcutMap map;
        ShortcutTableWidget table(nullptr, &map);
        table.restore();
        table.resize(520, 420);
        table.show();

        QTest::qWait(300);
        root.save(&window, QStringLiteral("progressstatus"));
        root.save(&table, QStringLiteral("shortcuttable"));
        // The menu has to be open before it can be pictured, so this comes after the other two
        // pictures, which show the window without it.
        status->showTasks();
        QTest::qWait(300);
        root.save(status->taskMenu(), QStringLiteral("taskmenu"));
        // The pointer may be null here. An open menu is closed before its window goes.
        if (status->taskMenu())
            status->taskMenu()->close();
    }
    showPanels(root);
    return root.failures() ? 1 : 0;
}
