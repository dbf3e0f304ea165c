# usage: tkscid scid_export.tcl <base> <fen> <pgn>
# Scid's export of the games that reach a position (its exact position search) as one PGN
# file, timed as the benchmarks time ours: prints the games found and the seconds of the
# export alone.
set db [sc_base open SCID4 [lindex $argv 0]]
sc_game new
sc_game startBoard [lindex $argv 1]
sc_filter reset $db dbfilter full
sc_search board AND Exact 0 0
set t0 [clock milliseconds]
sc_base export filter PGN [lindex $argv 2]
set t1 [clock milliseconds]
puts "exported [sc_filter count $db dbfilter] games in [expr {($t1 - $t0) / 1000.0}] s"
sc_base close $db
