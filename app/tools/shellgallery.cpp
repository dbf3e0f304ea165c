// Shows the shell's status bar with running operations, its task menu, and the shortcut table,
// and writes one PNG each into the folder given (screenshots under Xvfb).
#include "progressstatus.h"
#include "shortcutmap.h"
#include "shortcuttablewidget.h"

#include <fontawesome.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FontAwesome::registerFont();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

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

    QTimer::singleShot(300, [&] {
        window.grab().save(folder + QStringLiteral("/progressstatus.png"));
        table.grab().save(folder + QStringLiteral("/shortcuttable.png"));
        status->showTasks();
        QTimer::singleShot(300, [&] {
            window.screen()->grabWindow(0).save(folder + QStringLiteral("/taskmenu.png"));
            if (status->taskMenu())
                status->taskMenu()->close();
            QApplication::quit();
        });
    });
    return application.exec();
}
