// The application log, as the board links and the LED guidance write to it.
#pragma once

#include "log.h"
#include "services.h"

inline AbstractLog *boardLog()
{
    return Services::log();
}
