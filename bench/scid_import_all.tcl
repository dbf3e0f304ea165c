# usage: tkscid scid_import_all.tcl <newbase> <pgn>...
# Creates a Scid base holding the games of every PGN file in turn; prints the count.
set db [sc_base create SCID4 [lindex $argv 0]]
foreach pgn [lrange $argv 1 end] {
  sc_base import $db $pgn
}
puts "games: [sc_base numGames $db]"
sc_base close $db
