# usage: tkscid scid_player.tcl <base> <name>...
# Scid's player report (sc_name info) of each name: its game count and milliseconds.
set db [sc_base open SCID4 [lindex $argv 0]]
foreach name [lrange $argv 1 end] {
  set t0 [clock milliseconds]
  set report [sc_name info $name]
  set t1 [clock milliseconds]
  regexp {([0-9]+) games} $report -> games
  puts "player $name: $games games, [expr {$t1-$t0}] ms"
}
sc_base close $db
