# usage: tkscid scid_search.tcl <base> <white> <result> <first year> <last year> <first eco> <last eco> <fen>...
#    or: tkscid scid_search.tcl -each <base> <label|kind|arguments>...
# Times Scid on the searches of 75-search.sh: a header search for one White player, the same
# with a result, a year range, an ECO range (the games classified first with Scid's own ECO
# file, as our import classifies them with ours), and per FEN an exact position search and a
# pawn-structure search; prints the counts and milliseconds.
# With -each, the searches named one by one, in order, each over the whole base: kind "board"
# an exact position (a FEN, or "start"), "material" Scid's material search with the options
# given (as -wq {1 1}), "header" a header search with the options given (as -event Olympiad);
# prints per label the count and the milliseconds (to the microsecond).
# Scid's material search reports its progress to a procedure of the application's.
proc ::progressCallBack {args} {}
if {[lindex $argv 0] eq "-each"} {
  set db [sc_base open SCID4 [lindex $argv 1]]
  foreach entry [lrange $argv 2 end] {
    lassign [split $entry |] label kind arguments
    sc_filter reset $db dbfilter full
    if {$kind eq "board"} {
      sc_game new
      if {$arguments ne "start"} { sc_game startBoard $arguments }
    }
    set t0 [clock microseconds]
    switch -- $kind {
      board { sc_search board AND Exact 0 0 }
      material { sc_search material {*}$arguments -filter AND }
      header { sc_filter search $db dbfilter header {*}$arguments -filter AND }
    }
    set t1 [clock microseconds]
    puts [format "%s: %d games, %.3f ms" $label [sc_filter count $db dbfilter] [expr {($t1 - $t0) / 1000.0}]]
  }
  sc_base close $db
  exit 0
}
set db [sc_base open SCID4 [lindex $argv 0]]
set white [lindex $argv 1]
# Scid reads every character of its result option as one result ("1" White wins, "0" Black
# wins, "=" a draw), so "1-0" would ask for both decisive results: pass the one character.
set result [string map {1-0 1 0-1 0 1/2-1/2 = ½-½ =} [lindex $argv 2]]
# Games dated by their year alone count in the range: from "??.??" of the first year.
set dates [list "[lindex $argv 3].??.??" "[lindex $argv 4].12.31"]
set ecos [list [lindex $argv 5] [lindex $argv 6]]
set fens [lrange $argv 7 end]

proc timed {label script} {
  global db
  sc_filter reset $db dbfilter full
  set t0 [clock milliseconds]
  uplevel #0 $script
  set t1 [clock milliseconds]
  puts "$label: [sc_filter count $db dbfilter] games, [expr {$t1-$t0}] ms"
}

puts "games: [sc_base numGames $db]"
timed header {sc_filter search $db dbfilter header -white $white -filter AND}
timed "header with result" {sc_filter search $db dbfilter header -white $white -result $result -filter AND}
timed years {sc_filter search $db dbfilter header -date $dates -filter AND}
set ecoFile /usr/share/scid/data/scid.eco
if {[file exists $ecoFile]} {
  sc_eco read $ecoFile
  sc_eco base 1 0
  timed eco {sc_filter search $db dbfilter header -eco $ecos -filter AND}
}
set n 0
foreach fen $fens {
  incr n
  sc_game new
  sc_game startBoard $fen
  # Exact: every piece on its square and the side to move; Pawns: the pawns on their squares
  # with the same material and side to move.
  timed "position $n" {sc_search board AND Exact 0 0}
  timed "pawns $n" {sc_search board AND Pawns 0 0}
}
sc_base close $db
