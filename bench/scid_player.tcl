# usage: tkscid scid_player.tcl <base> <runs> <name>...
# Scid's player report (sc_name info) of each name, timed in microseconds like play-bench:
# the first call apart (cold), then the median and the minimum of <runs> more calls.
set db [sc_base open SCID4 [lindex $argv 0]]
set runs [lindex $argv 1]
foreach name [lrange $argv 2 end] {
  set warm {}
  for {set run 0} {$run <= $runs} {incr run} {
    set t0 [clock microseconds]
    set report [sc_name info $name]
    set t1 [clock microseconds]
    if {$run == 0} {
      set cold [expr {$t1-$t0}]
    } else {
      lappend warm [expr {$t1-$t0}]
    }
  }
  set games ?
  regexp {([0-9]+) games} $report -> games
  if {[llength $warm] == 0} {
    set median $cold
    set minimum $cold
  } else {
    set warm [lsort -integer $warm]
    set median [lindex $warm [expr {[llength $warm] / 2}]]
    set minimum [lindex $warm 0]
  }
  puts "player $name: $games games, cold $cold us, median $median us, minimum $minimum us ($runs runs)"
}
sc_base close $db
