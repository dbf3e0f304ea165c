// The engine builds of this version: each is the common engine library with its own record.
#pragma once

#include "enginemain.h"

namespace engine {

extern const EngineBuild kDeepTorvex154;
extern const EngineBuild kTorvex154;

} // namespace engine
