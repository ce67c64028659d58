#!/usr/bin/env python3
"""Puzzles made from the library's games on the real program. With a scripted engine, whose words
on two positions of a known game are the only ones that stand out, the two puzzles that game holds
are made exactly (byte for byte in the CSV), of the right kind; a run stopped after a game goes on
from the next, a game worked once is not searched again, and making again keeps the attempts. An
engine that crashes, hangs, lies or is missing stops the run with the engine named and the game
under way left as it was. With Stockfish, each puzzle made is judged by Stockfish's own deeper
search: the solution's first move must be its best, clearly ahead of the second."""

import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

GAMES = """[Event "Club"]
[White "Me Player"]
[Black "Other"]
[Result "*"]

1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Nc3 g6 *

[Event "Club"]
[White "Other"]
[Black "Me Player"]
[Result "*"]

1. d4 d5 2. c4 e6 *

[Event "Club"]
[White "Third"]
[Black "Fourth"]
[Result "*"]

1. Nf3 Nf6 *
"""
# After 3. Bc4 Black must stop the mate (3... g6, the only move); after 3... Nf6?? White mates.
TABLE = {
    "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq -": [["cp 0", "g7g6 h5f3"],
                                                                      ["mate -1", "g8f6 h5f7"]],
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -": [["mate 1", "h5f7"], ["cp 50", "g1f3"]],
}
HEADER = "PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n"
# The games have no ECO tag: the opening is named from the table of openings (eco.pgn calls 2. Qh5
# "KP: Patzer opening").
MADE = [
    "kq1-6,r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3,g8f6 h5f7,1500,500,0,0,"
    "mate mateIn1 opening oneMove,,C20 KP KP_Patzer_opening\n",
    "kq1-5,r1bqkbnr/pppp1ppp/2n5/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 2 3,f1c4 g7g6,1500,500,0,0,opening oneMove,,"
    "C20 KP KP_Patzer_opening\n",
]
# A game with a clear chance missed, for the real engine: 4. Nc3?? let 4. Qxf7# go.
REAL = """[Event "Club"]
[White "Me Player"]
[Black "Other"]
[Result "*"]

1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Nc3 g6 5. Qf3 Nd4 6. Qd1 d5 *
"""
failures = []


def check(label, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(label)


def stockfish_lines(stockfish, fen, nodes):
    """Stockfish's two best lines of a position at a node count: [(score words, first move)]."""
    engine = subprocess.Popen([stockfish], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    engine.stdin.write(f"uci\nsetoption name MultiPV value 2\nucinewgame\nposition fen {fen}\ngo nodes {nodes}\n")
    engine.stdin.flush()
    lines = {}
    for line in engine.stdout:
        words = line.split()
        if words[:1] == ["bestmove"]:
            break
        if words[:1] == ["info"] and "multipv" in words and "pv" in words and "score" in words:
            at = words.index("score")
            lines[int(words[words.index("multipv") + 1])] = (words[at + 1:at + 3], words[words.index("pv") + 1])
    engine.stdin.write("quit\n")
    engine.stdin.close()
    engine.wait(timeout=60)
    return [lines[k] for k in sorted(lines)]


def chances(score):
    kind, value = score[0], int(score[1])
    if kind == "mate":
        return 1.0 if value > 0 else -1.0
    return 2 / (1 + pow(2.718281828, -0.00368208 * value)) - 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fake-engine", required=True)
    parser.add_argument("--legal-moves", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                   FAKEUCI_MOVES=args.legal_moves, FAKEUCI_TABLE=os.path.join(work, "table.json"),
                   FAKEUCI_LOG=os.path.join(work, "engine.log"))
        with open(env["FAKEUCI_TABLE"], "w") as f:
            json.dump(TABLE, f)
        engines = {}
        for mode in ("table", "crash", "hang", "illegal"):
            engines[mode] = os.path.join(work, f"fake-{mode}.py")
            os.symlink(os.path.abspath(args.fake_engine), engines[mode])

        def run(arguments, library, timeout=300):
            return subprocess.run([args.program, *arguments, "--library", library], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=timeout)

        def searches():
            with open(env["FAKEUCI_LOG"]) as f:
                return sum(1 for line in f if line.startswith("go"))

        games = os.path.join(work, "games.pgn")
        with open(games, "w") as f:
            f.write(GAMES)
        fresh = os.path.join(work, "fresh.sqlite")
        run(["library", "import", games], fresh)
        open(env["FAKEUCI_LOG"], "w").close()

        library = os.path.join(work, "lib.sqlite")
        shutil.copy(fresh, library)
        done = run(["puzzles", "make", "--engine", engines["table"], "--jobs", "2", "--json"], library)
        said = done.stderr.decode(errors="replace")
        check("make: exit 0, three games worked, two puzzles", done.returncode == 0 and
              json.loads(done.stdout or b"{}").get("made") == 2 and "3 games worked, 2 candidates, 2 puzzles made."
              in said, said)
        out = run(["puzzles", "export"], library).stdout.decode()
        check("make: the two puzzles exactly, in the public CSV", out == HEADER + "".join(MADE), out)
        with sqlite3.connect(library) as db:
            kinds = db.execute("SELECT source, kind, game, ply FROM puzzles ORDER BY id").fetchall()
        check("make: the chance missed and the player's own mistake, with their game and ply",
              kinds == [("kq1-6", 2, 1, 6), ("kq1-5", 1, 1, 5)], kinds)

        before = searches()
        done = run(["puzzles", "make", "--engine", engines["table"], "--jobs", "2"], library)
        check("make again at the same settings: nothing searched again", done.returncode == 0 and
              searches() == before and b"0 games worked" in done.stderr, done.stderr)

        with sqlite3.connect(library) as db:
            puzzle = db.execute("SELECT id FROM puzzles WHERE source = 'kq1-6'").fetchone()[0]
            db.execute("INSERT INTO attempts VALUES(?, 1700000000, 0, 12, 1)", (puzzle,))
            db.execute("DELETE FROM puzzle_runs")
        before = searches()
        done = run(["puzzles", "make", "--engine", engines["table"], "--jobs", "2", "--player", "me"], library)
        with sqlite3.connect(library) as db:
            kept = db.execute("SELECT count(*) FROM attempts WHERE puzzle = ?", (puzzle,)).fetchone()[0]
            total = db.execute("SELECT count(*) FROM puzzles").fetchone()[0]
        # The player's side of the first game holds one puzzle: its proof is the only search.
        check("make again for the player: the puzzle keeps its attempt, and the kept review is not searched again",
              done.returncode == 0 and kept == 1 and total == 2 and searches() - before == 1,
              (done.stderr, kept, total, searches() - before))

        # A second, deeper search confirms each first move: the position searched is the puzzle's own.
        confirmed = os.path.join(work, "confirmed.sqlite")
        shutil.copy(fresh, confirmed)
        done = run(["puzzles", "make", "--engine", engines["table"], "--confirm-nodes", "5000", "--json"], confirmed)
        counts = json.loads(done.stdout or b"{}")
        check("a second search confirms both puzzles", done.returncode == 0 and counts.get("confirmed") == 2 and
              counts.get("unconfirmed") == 0 and counts.get("made") == 2, (done.stderr, counts))

        partial = os.path.join(work, "partial.sqlite")
        shutil.copy(fresh, partial)
        shutil.rmtree(os.path.join(work, "cache"))
        first = run(["puzzles", "make", "--engine", engines["table"], "--games", "1", "--json"], partial)
        second = run(["puzzles", "make", "--engine", engines["table"], "--json"], partial)
        check("a run of one game, then the rest: each game worked once",
              json.loads(first.stdout or b"{}").get("games") == 1 and json.loads(second.stdout or b"{}").get("games")
              == 2, (first.stderr, second.stderr))

        # The engine is named by its path, or by its own name once it gave one ("Fake illegal").
        for mode, extra, words in (("crash", [], b"stopped unexpectedly"), ("hang", ["--timeout", "2"], b"did not finish a search within 2 seconds"),
                                   ("illegal", [], b"cannot be trusted")):
            broken = os.path.join(work, f"{mode}.sqlite")
            shutil.copy(fresh, broken)
            shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
            done = run(["puzzles", "make", "--engine", engines[mode], *extra], broken, timeout=120)
            with sqlite3.connect(broken) as db:
                left = db.execute("SELECT (SELECT count(*) FROM puzzles) + (SELECT count(*) FROM puzzle_runs)"
                                  ).fetchone()[0]
            check(f"an engine that {mode}s: exit 2, the engine named, nothing of the game kept",
                  done.returncode == 2 and words in done.stderr and mode.encode() in done.stderr and left == 0,
                  (done.returncode, done.stderr, left))
        done = run(["puzzles", "make", "--engine", os.path.join(work, "no-such-engine")], library)
        check("no engine: exit 2 and said", done.returncode == 2 and b"No chess engine" in done.stderr or
              b"no-such-engine" in done.stderr, done.stderr)
        done = run(["puzzles", "make", "--engine", engines["table"], "--jobs", "9"], library)
        check("--jobs out of range: usage", done.returncode == 1, done.stderr)

        stockfish = shutil.which("stockfish") or shutil.which("stockfish", path="/usr/games")
        real = os.path.join(work, "real.pgn")
        with open(real, "w") as f:
            f.write(REAL)
        judged = os.path.join(work, "real.sqlite")
        run(["library", "import", real], judged)
        done = run(["puzzles", "make", "--engine", stockfish, "--player", "me", "--json"], judged, timeout=600)
        with sqlite3.connect(judged) as db:
            rows = db.execute("SELECT fen, moves FROM puzzles").fetchall()
        check("Stockfish: the missed mate is a puzzle", done.returncode == 0 and
              any(moves == "g8f6 h5f7" for _, moves in rows), (done.stderr, rows))
        for fen, moves in rows:
            # The solver's position: the row's FEN after its first move, searched by Stockfish itself.
            position = subprocess.run([args.legal_moves, "--after"], input=f"{fen} moves {moves.split()[0]}\n",
                                      stdout=subprocess.PIPE, text=True).stdout.strip()
            lines = stockfish_lines(stockfish, position, 2000000)
            best = lines[0][1] if lines else ""
            gap = chances(lines[0][0]) - chances(lines[1][0]) if len(lines) > 1 else 2
            check(f"Stockfish's deeper search agrees: {moves}", best == moves.split()[1] and
                  (gap >= 0.35 or lines[0][0] == ["mate", "1"]), (position, lines))
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
