#!/usr/bin/env python3
"""The puzzles' figures.
Making: Stockfish's own games at 200 nodes a move (bench/makecorpus, the same every run) go into a
library, and `knightquill puzzles make` works them on two processes: games and puzzles a minute,
puzzles per 100 games, and beside it Stockfish alone searching every position of the same games
at the quick pass's node count on the same processes (the review's least cost). Then a second run
with --confirm-nodes: the share of puzzles whose first move a search of ten times the proof's
nodes confirms.
Serving: a library of 1,000,000 games (the library benchmark's corpus) and 100,000 puzzles
(random legal positions, imported as CSV), half of them tried; bench_puzzles times the next
puzzle, a theme's next puzzle, a move judged and kept, and the statistics, beside one row read by
its key on the same file.
Usage: bench/puzzlespeed.py <build folder> [--games N] [--serve-games N] [--skip-making] [--skip-serving]"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import libraryspeed  # noqa: E402


def stockfish():
    return shutil.which("stockfish") or shutil.which("stockfish", path="/usr/games")


def making(build, games):
    program = os.path.join(build, "program", "knightquill")
    folder = os.path.join(build, "puzzle-corpus")
    os.makedirs(folder, exist_ok=True)
    corpus = os.path.join(folder, f"selfplay-{games}.pgn")
    if not os.path.exists(corpus):
        subprocess.run([os.path.join(build, "bench", "makecorpus"), stockfish(), str(games), "2", corpus + ".part"],
                       check=True)
        os.rename(corpus + ".part", corpus)
    work = tempfile.mkdtemp(prefix="knightquill-puzzle-bench-")
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_CACHE_HOME=os.path.join(work, "cache"))
    figures = {}
    for confirm in (0, 3_000_000):
        library = os.path.join(work, f"making-{confirm}.sqlite")
        subprocess.run([program, "library", "import", "--library", library, corpus], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
        started = time.monotonic()
        done = subprocess.run([program, "puzzles", "make", "--library", library, "--jobs", "2", "--json",
                               "--confirm-nodes", str(confirm)], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit(f"puzzles make failed: {done.stderr.decode(errors='replace')}")
        seconds = time.monotonic() - started
        figures[confirm] = dict(json.loads(done.stdout), wall=seconds)
    # The peer: Stockfish alone, every position of the games at the quick pass's nodes, on two
    # processes (half the positions each), from a fresh start each as the review searches.
    import chess_positions
    fens = chess_positions.all_positions(corpus)
    halves = [fens[0::2], fens[1::2]]
    scripts = []
    for number, part in enumerate(halves):
        # Read from a file, written to nowhere: a pipe left unread would stop the engine. Its
        # searches run one after another; "quit" at the end cuts only the last one short.
        script = os.path.join(work, f"peer-{number}.txt")
        with open(script, "w") as f:
            f.write("uci\nsetoption name Threads value 1\nsetoption name Hash value 16\n")
            for fen in part:
                f.write(f"ucinewgame\nposition fen {fen}\ngo nodes 20000\n")
            f.write("quit\n")
        scripts.append(script)
    started = time.monotonic()
    engines = [subprocess.Popen([stockfish()], stdin=open(script), stdout=subprocess.DEVNULL) for script in scripts]
    for engine in engines:
        engine.wait()
    peer = time.monotonic() - started
    shutil.rmtree(work, ignore_errors=True)
    plain, confirmed = figures[0], figures[3_000_000]
    share = confirmed["confirmed"] / max(1, confirmed["confirmed"] + confirmed["unconfirmed"])
    return {"games": plain["games"], "positions": len(fens), "candidates": plain["candidates"],
            "made": plain["made"], "seconds": plain["wall"], "peer_seconds": peer,
            "per_100_games": 100 * plain["made"] / max(1, plain["games"]),
            "per_engine_minute": plain["made"] / (2 * plain["wall"] / 60),
            "hours_for_1000_games": plain["wall"] / plain["games"] * 1000 / 3600,
            "confirmed": confirmed["confirmed"], "unconfirmed": confirmed["unconfirmed"], "confirmed_share": share,
            "confirm_seconds": confirmed["wall"]}


def serving(build, games, puzzles=100_000):
    program, maker, folder, work, env = libraryspeed.bench_setup(build, "knightquill-puzzle-serve-")
    library = os.path.join(build, "puzzle-corpus", f"serving-{games}.sqlite")
    bench = os.path.join(build, "bench", "bench_puzzles")
    if not os.path.exists(library):
        corpus = libraryspeed.corpus_of(maker, folder, games)
        part = library + ".part"
        if os.path.exists(part):
            os.remove(part)
        subprocess.run([program, "library", "import", "--library", part, corpus], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        csv = os.path.join(work, "puzzles.csv")
        subprocess.run([bench, "--make-csv", str(puzzles), csv], check=True)
        started = time.monotonic()
        subprocess.run([program, "puzzles", "import", "--library", part, csv], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(f"import of {puzzles} puzzles: {time.monotonic() - started:.1f} s")
        subprocess.run([bench, "--try", part, str(puzzles // 2)], check=True)
        os.rename(part, library)
    copy = os.path.join(work, "serving.sqlite")
    shutil.copy(library, copy)
    done = subprocess.run([bench, copy, "--benchmark_format=json", "--benchmark_repetitions=3",
                           "--benchmark_report_aggregates_only=true"], stdout=subprocess.PIPE, check=True)
    results = {b["run_name"]: b["real_time"] for b in json.loads(done.stdout)["benchmarks"]
               if b.get("aggregate_name") == "median"}
    shutil.rmtree(work, ignore_errors=True)
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--serve-games", type=int, default=1_000_000)
    parser.add_argument("--skip-making", action="store_true")
    parser.add_argument("--skip-serving", action="store_true")
    args = parser.parse_args()
    # Each part's figures are printed as soon as they are known, and kept beside the corpora.
    if not args.skip_making:
        figures = making(args.build, args.games)
        print(json.dumps(figures, indent=1), flush=True)
        with open(os.path.join(args.build, "puzzle-corpus", "making.json"), "w") as f:
            json.dump(figures, f, indent=1)
    if not args.skip_serving:
        figures = serving(args.build, args.serve_games)
        print(json.dumps(figures, indent=1), flush=True)
        with open(os.path.join(args.build, "puzzle-corpus", "serving.json"), "w") as f:
            json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
