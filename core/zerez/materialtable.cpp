// The material balance table: for every pair of material classes, the flags
// that describe how the two sides' pieces relate.
#include "board.h"
#include "materialclasses.h"

void Board::initMaterialTable()
{
    for (int white = 0; white < MaterialClass::Count; ++white) {
        for (int black = 0; black < MaterialClass::Count; ++black)
            g_materialTable[white][black] = MaterialClass::relationFlags(white, black);
    }
}
