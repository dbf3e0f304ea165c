# usage: tkscid scid_search.tcl <base> <white> <result> <fen>
# Times Scid on the searches of 75-search.sh: a header search for one White player, the
# same with a result, and an exact position search; prints the counts and milliseconds.
set db [sc_base open SCID4 [lindex $argv 0]]
set white [lindex $argv 1]
# Scid reads every character of its result option as one result ("1" White wins, "0" Black
# wins, "=" a draw), so "1-0" would ask for both decisive results: pass the one character.
set result [string map {1-0 1 0-1 0 1/2-1/2 = ½-½ =} [lindex $argv 2]]
set fen [lindex $argv 3]
puts "games: [sc_base numGames $db]"
sc_filter reset $db dbfilter full
set t0 [clock milliseconds]
sc_filter search $db dbfilter header -white $white -filter AND
set t1 [clock milliseconds]
puts "header: [sc_filter count $db dbfilter] games, [expr {$t1-$t0}] ms"
sc_filter reset $db dbfilter full
set t0 [clock milliseconds]
sc_filter search $db dbfilter header -white $white -result $result -filter AND
set t1 [clock milliseconds]
puts "header with result: [sc_filter count $db dbfilter] games, [expr {$t1-$t0}] ms"
sc_game new
sc_game startBoard $fen
sc_filter reset $db dbfilter full
set t0 [clock milliseconds]
sc_filter search $db dbfilter board
set t1 [clock milliseconds]
puts "position: [sc_filter count $db dbfilter] games, [expr {$t1-$t0}] ms"
sc_base close $db
