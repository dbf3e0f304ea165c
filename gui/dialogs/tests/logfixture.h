// A fresh in-memory application log for one test.
#pragma once

#include <log.h>
#include <services.h>

namespace logtest {

inline AbstractLog *freshLog()
{
    static Log *installed = nullptr;
    if (!installed) {
        installed = new Log;
        Services::add(installed);
    }
    installed->clear();
    return installed;
}

} // namespace logtest
