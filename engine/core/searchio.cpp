// Default links of the search: silent output, no input, and counters that read as an idle search.
#include "searchio.h"

namespace engine {

namespace {
int NoStop()
{
    return 0;
}
void IgnoreStop(int) { }
int NoIterations()
{
    return 0;
}
uint64_t NoNodes()
{
    return 0;
}
} // namespace

SearchIo Io = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, NoStop, IgnoreStop,
    NoIterations, NoNodes, NoNodes, nullptr};

} // namespace engine
