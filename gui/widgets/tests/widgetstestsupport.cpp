/*
 * Provides the paths the widget tests work with and a handler for file URLs. Both engine path
 * functions call root() first, because its first call makes the temporary home and sets the
 * environment that engines started later inherit. Later calls reuse the folder, which goes when
 * the global pointer is destroyed.
 */
#include "widgetstestsupport.h"

#include <test_paths.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

UrlCatcher::UrlCatcher()
{
    // The handler is called by name, so "open" must stay an invokable slot.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

namespace enginewidgetstest {

namespace {

std::unique_ptr<QTemporaryDir> g_root;

QString root()
{
    if (!g_root) {
        g_root = std::make_unique<QTemporaryDir>();
        // The preloaded test library gives our engine this folder as its home, so its data
        // folder is a temporary one.
        const QString home = g_root->path() + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/Documents/TORVEX Zerez"));
        qputenv("TORVEX_TEST_HOME", QFile::encodeName(home));
        qputenv("LD_PRELOAD", QByteArray::fromStdString(testpaths::binDir() + "/libtorvex-testhome.so"));
        QByteArray asan = qgetenv("ASAN_OPTIONS");
        // AddressSanitizer refuses to start when a preloaded library comes before its runtime, so
        // that check is switched off. Options are joined by a colon, which keeps those already
        // set.
        asan += asan.isEmpty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
        qputenv("ASAN_OPTIONS", asan);
    }
    return g_root->path();
}

} // namespace

QString stockfishPath()
{
    root();
    return QStringLiteral("/usr/games/stockfish");
}

QString ourEnginePath()
{
    root();
    return QString::fromStdString(testpaths::binDir()) + QStringLiteral("/DeepTorvex15.4-engine");
}

QString notAnEnginePath()
{
    const QString path = root() + QStringLiteral("/tools/not-an-engine");
    // The copy is made once and then reused.
    if (!QFile::exists(path)) {
        QDir().mkpath(root() + QStringLiteral("/tools"));
        QFile::copy(QStringLiteral("/bin/true"), path);
    }
    return path;
}

QString plainFilePath()
{
    const QString path = root() + QStringLiteral("/readme.txt");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a program\n");
    return path;
}

void clearEngineList()
{
    QSettings settings;
    settings.remove(QStringLiteral("Engines"));
}

} // namespace enginewidgetstest
