// The dialog tests run on two offscreen screens: the main one, 1280 x 800 at (0, 0), and a
// smaller one above it, 1024 x 600 at (0, -600), whose coordinates are negative. Set before
// the application object is made.
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string g_configFile;

bool configureScreens()
{
    g_configFile = QDir::tempPath().toStdString() + "/tqp-dialogs-screens-" + std::to_string(getpid()) + ".json";
    QFile file(QString::fromStdString(g_configFile));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"windowFrameMargins": false, "screens": [
        {"name": "Main", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Upper", "x": 0, "y": -600, "width": 1024, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(g_configFile));
    std::atexit([] { QFile::remove(QString::fromStdString(g_configFile)); });
    return true;
}

[[maybe_unused]] const bool g_screens = configureScreens();

} // namespace
