// The panels and the shell's dialogs for the shell gallery: the notation, the engines' lines, the
// analysis lines, the duplicate and guess-the-move panels, the Analysis Explorer with stockfish,
// the open dialog, and a database tab with its move tables and the browse dialog.
#pragma once

class GalleryRoot;

void showPanels(GalleryRoot &root);
