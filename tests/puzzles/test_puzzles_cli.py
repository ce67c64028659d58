#!/usr/bin/env python3
"""The puzzles' commands on the real program, with a data folder of their own: a CSV imported with
its bad rows said by line and the rest kept, exported back byte for byte, exported as PGN that
pgn-extract reads with nothing to say, listed and counted as JSON; a folder, a missing file and a
pipe refused with exit status 2 and nothing imported."""

import argparse
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

HEADER = "PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n"
ROWS = [
    "00008,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3 e6e7 b2b1 b3c1 b1c1 h6c1,1913,75,94,6230,"
    "crushing hangingPiece long middlegame,https://lichess.org/787zsVup/black#48,\n",
    "0000D,5rk1/1p3ppp/pq3b2/8/8/1P1Q1N2/P4PPP/3R2K1 w - - 2 27,d3d6 f8d8 d6d8 f6d8,1426,500,2,0,"
    "advantage endgame short,https://lichess.org/F8M8OS71#53,\n",
]
failures = []


def check(label, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(label)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pgn-extract", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_CACHE_HOME=os.path.join(work, "cache"))

        def run(arguments):
            return subprocess.run([args.program, "puzzles", *arguments], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=120)

        csv = os.path.join(work, "puzzles.csv")
        with open(csv, "w") as f:
            f.write(HEADER + ROWS[0] + "00BAD,not a fen,e2e4 e7e5,1500,80,90,10,opening,u,\n" + "\x1b[31m,x\n" + ROWS[1])
        done = run(["import", csv])
        said = done.stderr.decode(errors="replace")
        check("import: exit 0, the sound rows kept", done.returncode == 0 and
              "2 puzzles imported, 0 there already, 2 rows left out." in said, said)
        check("import: each bad row said with its line", "line 3: 00BAD: its FEN is no position" in said and
              "line 4: a row has 9 or 10 fields (2)" in said, said)
        check("import: no escape reaches the terminal", "\x1b" not in said, repr(said))

        out = os.path.join(work, "out.csv")
        done = run(["export", "-o", out])
        with open(out) as f:
            check("export: the rows byte for byte", f.read() == HEADER + "".join(ROWS), done.stderr)
        done = run(["export", "--theme", "endgame"])
        check("export by theme", done.stdout.decode() == HEADER + ROWS[1], done.stdout)

        pgn = os.path.join(work, "out.pgn")
        run(["export", "--format", "pgn", "-o", pgn])
        log = os.path.join(work, "extract.log")
        kept = subprocess.run([args.pgn_extract, "-s", "-l", log, pgn], stdout=subprocess.PIPE, text=True).stdout
        with open(log) as f:
            check("export as PGN: pgn-extract reads it with nothing to say", f.read().strip() == "" and
                  kept.count("[FEN ") == 2 and "25. Rxe7 Qb1+ 26. Nc1 Qxc1+ 27. Qxc1" in " ".join(kept.split()), kept)

        listed = json.loads(run(["list", "--json"]).stdout)
        check("list --json: both, new", [(p["source"], p["due"]) for p in listed["puzzles"]] ==
              [("00008", "new"), ("0000D", "new")], listed)
        stats = json.loads(run(["stats", "--json"]).stdout)
        check("stats --json", stats["puzzles"] == 2 and stats["new"] == 2 and stats["due"] == 0, stats)

        again = run(["import", csv])
        check("imported again: nothing added", b"0 puzzles imported, 2 there already" in again.stderr, again.stderr)

        # A library edited by hand: a puzzle with a broken FEN and an escape in its themes. The PGN
        # export says it is left out and writes the other; no escape reaches the terminal.
        with sqlite3.connect(os.path.join(work, "data", "knightquill", "library", "library.sqlite")) as db:
            db.execute("UPDATE puzzles SET fen = 'broken', themes = 'fork \x1b[2J' WHERE source LIKE '00008%'")
        done = run(["export", "--format", "pgn"])
        said = done.stderr.decode(errors="replace")
        check("a damaged puzzle left out of the PGN, said", done.returncode == 0 and "left out: its FEN is no position"
              in said and "1 puzzle written." in said and done.stdout.count(b"[FEN ") == 1, said)
        listed = run(["list"]).stdout
        check("a hand-edited theme reaches the terminal without its escape", b"\x1b" not in listed, listed)

        fifo = os.path.join(work, "pipe.csv")
        os.mkfifo(fifo)
        for bad in (work, os.path.join(work, "missing.csv"), fifo):
            done = run(["import", bad])
            check(f"import {os.path.basename(bad)}: refused with status 2", done.returncode == 2 and
                  b"could not be read" in done.stderr, done.stderr)
        check("usage: status 1", run([]).returncode == 1 and run(["import"]).returncode == 1)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
