# usage: tkscid scid_import.tcl <newbase> <pgn>
# Scid's import of one PGN file into a new base, timed as the benchmarks time ours: prints the
# games imported, the seconds, the base's game count, and how many lines of warnings Scid gave.
set base [lindex $argv 0]
set pgn [lindex $argv 1]
set t0 [clock milliseconds]
set db [sc_base create SCID4 $base]
set result [sc_base import $db $pgn]
set t1 [clock milliseconds]
puts "imported [lindex $result 0] games in [expr {($t1 - $t0) / 1000.0}] s; numGames=[sc_base numGames $db]"
puts "warnings: [llength [split [lindex $result 1] \n]] lines"
sc_base close $db
