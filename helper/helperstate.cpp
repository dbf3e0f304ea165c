// The helper's state record; see helperstate.h.
#include "helperstate.h"

namespace helper {

HelperState Helper;

void ResetHelperState()
{
    Helper = HelperState {};
    Helper.requestState = kRequestFinished;
    Helper.inputPolling = 6;
    Helper.searchOptions = kSearchOptionsStart;
    Helper.speedFigure = 1;
    Helper.eloMin = 600;
    Helper.eloMax = 2100;
    Helper.eloDefault = 2100;
    Helper.lastBookPly = -1;
}

} // namespace helper
