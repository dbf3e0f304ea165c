// The material balance table of the material searches.
#include "board.h"

void Board::initMaterialTable()
{
    // The classification flags are filled in by the material search work; until then every
    // pair of material classes has no flags.
}
