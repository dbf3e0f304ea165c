// Our helper torvex-qn2 as the application's position client for the life of one object, in a
// home of its own (the preloaded test library redirects its home folder), so that it writes
// nothing outside the test. For test programs that link the engine clients.
#pragma once

#include "test_paths.h"

#include <services.h>
#include <torvexhelper.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace apptest {

class HelperProcess
{
public:
    HelperProcess()
    {
        const QString bin = QString::fromStdString(testpaths::binDir());
        qputenv("TORVEX_TEST_HOME", QFile::encodeName(m_home.path()));
        qputenv("LD_PRELOAD", QFile::encodeName(bin + QStringLiteral("/libtorvex-testhome.so")));
        Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests, bin + QStringLiteral("/torvex-qn2")));
        qunsetenv("TORVEX_TEST_HOME");
        qunsetenv("LD_PRELOAD");
    }
    ~HelperProcess() { Services::add(static_cast<TorvexHelper *>(nullptr)); }
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

private:
    QTemporaryDir m_home;
};

} // namespace apptest
