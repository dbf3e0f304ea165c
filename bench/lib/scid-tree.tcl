# usage: tkscid scid-tree.tcl <base> <FEN | start>...
# Scid's opening tree of each position, as its tree window computes it: an exact board search
# into a new filter, then the move statistics of the filter's games. Prints per position, in
# order, the time of both, the rows and the games found.
set db [sc_base open SCID4 [lindex $argv 0]]
sc_base switch $db
foreach fen [lrange $argv 1 end] {
  sc_game new
  if {$fen ne "start"} { sc_game startBoard $fen }
  set t0 [clock microseconds]
  set filter [sc_filter new $db]
  sc_filter search $db $filter board
  set text [sc_tree stats $db $filter 0 frequency]
  set t1 [clock microseconds]
  set rows [regexp -all -line {^ *[0-9]+: } $text]
  puts [format "%.1f ms, %d rows, %d games found" [expr {($t1 - $t0) / 1000.0}] $rows [sc_filter count $db $filter]]
  sc_filter release $db $filter
}
sc_base close $db
