"""The positions of the games of a PGN file as FEN, after each move, as pgn-extract reads them: the
positions a review searches (less each game's start)."""

import subprocess


def all_positions(pgn):
    done = subprocess.run(["/usr/games/pgn-extract", "-s", "--fencomments", "-Wuci", pgn],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
    return [part.split("}")[0].strip() for part in done.stdout.split("{")[1:]]
