# SCID's side of bench/libraryspeed.py, run by Debian's tkscid without a display:
#   tkscid scid.tcl import BASE PGN         makes BASE (.si4/.sn4/.sg4) from the PGN file
#   tkscid scid.tcl positions BASE FENS     an exact board search for each FEN of the file
#   tkscid scid.tcl trees BASE FENS         the tree statistics of each FEN's position
#   tkscid scid.tcl player BASE NAME        the games with NAME as White (a header search)
#   tkscid scid.tcl fens - MOVES            the FEN after each line of SAN moves, a line each
# Each search prints one line "count microseconds", timed inside SCID's shell; the import prints
# the games it holds.

proc ::progressCallBack {args} {}

proc openBase {path} {
    return [sc_base open $path]
}

proc eachFen {file body} {
    set in [open $file r]
    while {[gets $in fen] >= 0} {
        if {$fen eq ""} continue
        uplevel 1 [list set fen $fen]
        uplevel 1 $body
    }
    close $in
}

lassign $argv command base argument
switch -- $command {
    import {
        file delete {*}[glob -nocomplain $base.si4 $base.sn4 $base.sg4]
        set id [sc_base create $base]
        sc_base import $id $argument
        puts [sc_base numGames $id]
        sc_base close $id
    }
    positions {
        set id [openBase $base]
        eachFen $argument {
            sc_game new
            sc_game startBoard $fen
            set started [clock microseconds]
            sc_search board RESET Exact false 0
            set count [sc_filter count]
            puts "$count [expr {[clock microseconds] - $started}]"
        }
    }
    trees {
        # SCID's tree window: the "tree" filter searched for the board, then its statistics.
        set id [openBase $base]
        eachFen $argument {
            sc_game new
            sc_game startBoard $fen
            set started [clock microseconds]
            sc_filter search $id tree board
            set stats [sc_tree stats $id tree]
            set total 0
            regexp {TOTAL:\s+(\d+):} $stats -> total
            puts "$total [expr {[clock microseconds] - $started}]"
        }
    }
    player {
        set id [openBase $base]
        set started [clock microseconds]
        sc_search header -filter RESET -white $argument
        set count [sc_filter count]
        puts "$count [expr {[clock microseconds] - $started}]"
    }
    fens {
        set in [open $argument r]
        while {[gets $in line] >= 0} {
            sc_game new
            foreach move $line {
                sc_move addSan $move
            }
            puts [sc_pos fen]
        }
        close $in
    }
    default {
        puts stderr "unknown command $command"
        exit 1
    }
}
exit 0
