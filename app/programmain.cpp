#include "programmain.h"

#include "mainwindow.h"
#include "terminationwatch.h"
#include "zerezapplication.h"

#include <services.h>

#include <QTimer>

int runQuillonPro(int &argc, char **argv)
{
    ZerezApplication application(argc, argv);
    if (application.hasAnotherInstance())
        return application.handedOver() ? 0 : 1;
    if (!application.sanityCheck())
        return -1;
    int status;
    {
        MainWindow window;
        // The end of the desktop session (SIGTERM, SIGINT) closes the window as the user would.
        TerminationWatch watch(&window);
        window.show();
        QTimer::singleShot(0, &application, &ZerezApplication::ready);
        status = application.exec();
    }
    Services::destroy();
    return status;
}
