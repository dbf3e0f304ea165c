// The match set-up dialog over a database's start positions, and the play tab against stockfish
// after the user's resignation, for the play gallery.
#pragma once

class Database;
class GalleryRoot;

void showPlaying(GalleryRoot &root, Database *database);
