// The figurine font compiled in (":/fonts/ZerezFigurine.ttf"), for the views that draw moves in
// the figurine notation (FigurineMoveFormatter names its family in the text it writes).
#pragma once

#include <QString>

namespace FigurineFont {

// Registers the font with the application (once); returns its family, or an empty text when it
// could not be loaded.
QString load();

} // namespace FigurineFont
