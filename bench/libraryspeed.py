#!/usr/bin/env python3
"""The game library's figures: import rate and memory beside pgn-check and pgn-extract reading
the same file, the library's bytes a game and how they split, and the searches' times (p95 over
positions drawn from the games), on corpora of 100,000 and 1,000,000 games made once into the
build folder. Every search runs as the command a player types, so its figure includes starting
the program: `knightquill --version` is measured beside it.
With --scid, then the same games in SCID (Debian's tkscid, driven by bench/scid.tcl) side by side;
--scid-only runs that part alone.
Usage: bench/libraryspeed.py <build folder> [--games N,...] [--scid | --scid-only] [--write-notes]"""

import json
import os
import random
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ECO = "/usr/share/pgn-extract/eco.pgn"


def timed(command, env=None):
    started = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env)
    seconds = time.monotonic() - started
    peak_kb = int(done.stderr.decode().strip().splitlines()[-1])
    return seconds, peak_kb / 1024, done


def p95(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * 0.95))] * 1000


def positions_from(corpus, count, deep, seed):
    """FENs of positions of the corpus's games: within the first 20 plies, or past them."""
    sys.path.insert(0, HERE)
    rng = random.Random(seed)
    fens = []
    with open(corpus, encoding="latin-1") as f:
        text = f.read(20_000_000)
    games = [g for g in text.split("\n\n[Event") if "1. " in g][:-1]
    for game in rng.sample(games, min(len(games), count * 3)):
        moves = [t for t in game.split("\n\n", 1)[-1].split() if not t[0].isdigit() and t != "*"]
        if deep and len(moves) <= 24:
            continue
        ply = rng.randint(21, len(moves) - 2) if deep else rng.randint(1, min(20, len(moves)))
        fens.append(" ".join(moves[:ply]))
        if len(fens) == count:
            break
    return fens


def bench_setup(build, prefix):
    """The program, the corpus maker, the corpora's folder (in the build), a work folder of its own
    and an environment whose library is in it."""
    program = os.path.join(build, "program", "knightquill")
    maker = os.path.join(build, "bench", "bench_corpus")
    if not os.path.exists(maker):
        maker = os.path.join(build, "tests", "kq_corpus")  # a build with the tests, not the benchmarks
    folder = os.path.join(build, "library-corpus")
    os.makedirs(folder, exist_ok=True)
    work = tempfile.mkdtemp(prefix=prefix)
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"))
    return program, maker, folder, work, env


def corpus_of(maker, folder, games):
    """The corpus of this many games, made once."""
    corpus = os.path.join(folder, f"corpus-{games}.pgn")
    if not os.path.exists(corpus):
        subprocess.run([maker, ECO, str(games), "1", corpus + ".part", "3000"], check=True)
        os.rename(corpus + ".part", corpus)
    return corpus


def library_figures(build, sizes=(100_000, 1_000_000)):
    program, maker, folder, work, env = bench_setup(build, "knightquill-library-bench-")
    figures = {}
    for games in sizes:
        corpus = corpus_of(maker, folder, games)
        check_s, check_mb, _ = timed([program, "pgn-check", corpus])
        extract_s, _, _ = timed(["/usr/games/pgn-extract", "-s", "-o", "/dev/null", corpus])
        library = os.path.join(work, f"library-{games}.sqlite")
        import_s, import_mb, done = timed([program, "library", "import", "--library", library, corpus], env)
        db = sqlite3.connect(library)
        split = {}
        try:
            for name, size in db.execute("SELECT name, sum(pgsize) FROM dbstat GROUP BY name"):
                part = ("positions" if name.startswith("positions") or "autoindex_positions" in name else
                        "games" if name == "games" else "header indexes" if name.startswith(("games_", "sqlite_autoindex_games"))
                        else "names" if "names" in name else "other")
                split[part] = split.get(part, 0) + size
        except sqlite3.OperationalError:
            pass
        total = os.path.getsize(library)
        plies = db.execute("SELECT sum(plies) FROM games").fetchone()[0]
        moves = db.execute("SELECT sum(length(moves)) FROM games").fetchone()[0]
        db.close()

        def query(arguments):
            started = time.monotonic()
            subprocess.run([program, "library"] + arguments + ["--library", library], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=env, check=True)
            return time.monotonic() - started

        start = [0.0]
        start_times = []
        for _ in range(20):
            started = time.monotonic()
            subprocess.run([program, "--version"], stdout=subprocess.DEVNULL, env=env)
            start_times.append(time.monotonic() - started)
        early = positions_from(corpus, 200, False, 1)
        # Each search past the indexed plies replays the games that may reach it: fewer of them on
        # the larger corpus, so the run stays within minutes.
        deep = positions_from(corpus, 50 if games <= 100_000 else 10, True, 2)
        figures[games] = {
            "import_rate": games / import_s, "import_mb": import_mb, "check_rate": games / check_s,
            "extract_rate": games / extract_s, "bytes_a_game": total / games, "split": {k: v / games for k, v in split.items()},
            "bytes_a_ply": moves / plies,
            "start_ms": statistics.median(start_times) * 1000,
            "early_p95_ms": p95([query(["find", "--moves", m, "--limit", "20"]) for m in early]),
            "deep_p95_ms": p95([query(["find", "--moves", m, "--limit", "20"]) for m in deep]),
            "tree_p95_ms": p95([query(["tree", "--moves", m]) for m in early[:100]]),
            "tree_player_p95_ms": p95([query(["tree", "--moves", m, "--player", "ka", "--colour", "black"])
                                       for m in early[:100]]),
            "header_ms": p95([query(["find", "--player", "ka", "--colour", "white"]) for _ in range(20)]),
            "stats_ms": p95([query(["stats"]) for _ in range(20)]),
        }
        figures[games].update(window_figures(build, library, work, corpus if games <= 100_000 else None))
        print(json.dumps({games: figures[games]}), flush=True)
    return figures


def window_figures(build, library, work, corpus=None):
    """The Library window and the opening tree on the same library (bench_librarywindow, offscreen):
    the library linked (a hard link, a regular file) where the windows look for it; with a corpus,
    its import through the window's command too."""
    program = os.path.join(build, "bench", "bench_librarywindow")
    if not os.path.exists(program):
        return {}
    data = os.path.join(work, "window-data")
    folder = os.path.join(data, "knightquill", "library")
    os.makedirs(folder, exist_ok=True)
    os.chmod(os.path.join(data, "knightquill"), 0o700)
    target = os.path.join(folder, "library.sqlite")
    if os.path.exists(target):
        os.remove(target)
    os.link(library, target)
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=data, QT_QPA_PLATFORM="offscreen")
    if corpus:
        env["KQ_BENCH_IMPORT_PGN"] = corpus
    done = subprocess.run([program], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
    os.remove(target)
    lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
    return {"window": json.loads(lines[-1])} if lines else {}


def table(figures):
    lines = ["| measure | 100,000 games | 1,000,000 games | reference | aim |", "|---|---|---|---|---|"]
    sizes = sorted(figures)

    def row(name, key, fmt, reference="", aim=""):
        cells = [fmt.format(figures[n][key]) if n in figures else "-" for n in (100_000, 1_000_000)]
        lines.append(f"| {name} | {cells[0]} | {cells[1]} | {reference} | {aim} |")

    last = figures[sizes[-1]]
    row("import (games/s)", "import_rate", "{:,.0f}",
        f"pgn-check {last['check_rate']:,.0f}/s, pgn-extract {last['extract_rate']:,.0f}/s", ">= 100,000")
    row("import peak memory (MB)", "import_mb", "{:.0f}", "", "<= 128")
    row("library bytes a game", "bytes_a_game", "{:.0f}", "", "<= 250")
    row("moves: bytes a ply", "bytes_a_ply", "{:.2f}", "", "<= 1.2")
    row("position, first 20 plies: find, p95 (ms)", "early_p95_ms", "{:.0f}",
        f"program start {last['start_ms']:.0f} ms", "<= 50")
    row("position past ply 20: find, p95 (ms)", "deep_p95_ms", "{:.0f}", "", "<= 500")
    row("opening tree, p95 (ms)", "tree_p95_ms", "{:.0f}", "", "<= 100")
    row("opening tree of a player as Black, p95 (ms)", "tree_player_p95_ms", "{:.0f}", "", "<= 100")
    row("header search, player and colour (ms)", "header_ms", "{:.0f}", "", "<= 20")
    row("stats (ms)", "stats_ms", "{:.0f}", "", "<= 50")
    def window_row(name, key, fmt, aim=""):
        cells = [fmt.format(figures[n]["window"][key]) if n in figures and "window" in figures[n] else "-"
                 for n in (100_000, 1_000_000)]
        lines.append(f"| {name} | {cells[0]} | {cells[1]} | | {aim} |")
    window_row("Library window: open, to the first rows (ms)", "open_ms", "{:.0f}", "<= 500")
    window_row("Library window: longest stall while it opens (ms)", "open_stall_ms", "{:.1f}", "<= 50")
    window_row("Library window: scroll bar dragged to the end, to the last rows (ms)", "end_ms", "{:.0f}")
    window_row("Library window: longest stall while scrolling (ms)", "scroll_stall_ms", "{:.1f}", "<= 50")
    window_row("Library window: player \"ka\" typed, to the count and rows (ms)", "filter_ms", "{:.0f}")
    window_row("Library window: longest stall while filtering (ms)", "filter_stall_ms", "{:.1f}", "<= 50")
    window_row("tree beside the board, plies 1-20, p95 (ms)", "tree_early_p95_ms", "{:.0f}", "<= 100")
    window_row("tree beside the board, plies 21-26, p95 (ms)", "tree_deep_p95_ms", "{:.0f}", "<= 100")
    window_row("tree beside the board, plies 21-26, slowest (ms)", "tree_deep_max_ms", "{:.0f}")
    window_row("tree: longest stall of the board window over those 26 plies (ms)", "tree_stall_ms", "{:.1f}", "<= 50")
    window_row("import through the window (s)", "import_ms", "{:.0f}")
    window_row("longest stall of the window during that import (ms)", "import_stall_ms", "{:.1f}", "<= 50")
    split = " ".join(f"{k} {v:.0f}" for k, v in sorted(last["split"].items()))
    return "\n".join(lines) + f"\n\nBytes a game by part ({sizes[-1]:,} games): {split}.\n"


def cpu_timed(command, env=None):
    """Wall seconds, CPU seconds (user + system) and peak MB of a command, and its output."""
    started = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "%U %S %M"] + command, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    wall = time.monotonic() - started
    user, system, peak_kb = done.stderr.decode().strip().splitlines()[-1].split()
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} failed: {done.stderr.decode()[-2000:]}")
    return wall, float(user) + float(system), int(peak_kb) / 1024, done.stdout.decode()


def scid_lines(command, base, argument):
    """SCID's answers, each "count microseconds-inside-its-shell", one a line of the argument file."""
    _, _, _, out = cpu_timed([SCID, SCID_SCRIPT, command, base, argument])
    return [tuple(int(v) for v in line.split()) for line in out.splitlines() if line.strip()]


SCID = "/usr/games/tkscid"
SCID_SCRIPT = os.path.join(HERE, "scid.tcl")


def unreached_moves(maker, work, count):
    """Move lists of games made with another seed: past ply 30, positions no corpus game reaches."""
    path = os.path.join(work, "unreached.pgn")
    subprocess.run([maker, ECO, str(count * 4), "977", path, "3000"], check=True, stdout=subprocess.DEVNULL)
    lines = []
    for game in open(path, encoding="latin-1").read().split("\n\n[Event")[:-1]:
        moves = [t for t in game.split("\n\n", 1)[-1].split() if not t[0].isdigit() and t != "*"]
        if len(moves) > 34:
            lines.append(" ".join(moves[:31]))
        if len(lines) == count:
            break
    return lines


def side_by_side(build, sizes, positions=40, unreached=20):
    """Knightquill and SCID on the same corpus: import (wall, CPU, memory), bytes a game, and each
    search on the same positions (early, past ply 20, none reached), player and tree, with the
    counts compared. Knightquill's searches are whole commands; SCID's are timed inside its shell,
    one process for all (its start-up left out), as the aim asks."""
    program, maker, folder, work, env = bench_setup(build, "knightquill-scid-bench-")
    results = {}
    for games in sizes:
        corpus = corpus_of(maker, folder, games)
        load = os.getloadavg()[0]
        library = os.path.join(work, f"library-{games}.sqlite")
        kq_wall, kq_cpu, kq_mb, _ = cpu_timed([program, "library", "import", "--library", library, corpus], env)
        base = os.path.join(work, f"scid-{games}")
        sc_wall, sc_cpu, sc_mb, _ = cpu_timed([SCID, SCID_SCRIPT, "import", base, corpus])
        kq_bytes = sum(os.path.getsize(library + end) for end in ("", "-wal", "-shm") if os.path.exists(library + end))
        sc_bytes = sum(os.path.getsize(base + end) for end in (".si4", ".sn4", ".sg4"))
        row = {"load": load, "import": (kq_wall, kq_cpu, kq_mb, sc_wall, sc_cpu, sc_mb),
               "bytes": (kq_bytes / games, sc_bytes / games)}
        sets = {"early": positions_from(corpus, positions, False, 11),
                "deep": positions_from(corpus, positions, True, 12),
                "unreached": unreached_moves(maker, work, unreached)}
        for name, lines in sets.items():
            moves_file = os.path.join(work, f"{name}.moves")
            with open(moves_file, "w") as f:
                f.write("\n".join(lines) + "\n")
            fens = cpu_timed([SCID, SCID_SCRIPT, "fens", "-", moves_file])[3].split("\n")
            fens = [fen for fen in fens if fen.strip()]
            fen_file = os.path.join(work, f"{name}.fens")
            with open(fen_file, "w") as f:
                f.write("\n".join(fens) + "\n")
            scid = scid_lines("positions", base, fen_file)
            kq_ms, agree = [], 0
            for fen, (sc_count, _) in zip(fens, scid):
                wall, _, _, out = cpu_timed([program, "library", "find", "--library", library, "--fen", fen,
                                             "--limit", "20", "--json"], env)
                kq_ms.append(wall)
                agree += json.loads(out)["total"] == sc_count
            row[name] = (p95(kq_ms), p95([us / 1e6 for _, us in scid]), agree, len(fens))  # ms
            if name == "early":
                tree_ms = [cpu_timed([program, "library", "tree", "--library", library, "--fen", fen, "--json"],
                                     env)[0] for fen in fens]
                sc_tree = scid_lines("trees", base, fen_file)
                row["tree"] = (p95(tree_ms), p95([us / 1e6 for _, us in sc_tree]))
        kq_player = [cpu_timed([program, "library", "find", "--library", library, "--player", "ka", "--colour",
                                "white", "--limit", "20", "--json"], env)[0] for _ in range(10)]
        sc_player = [scid_lines("player", base, "ka")[0][1] / 1e6 for _ in range(3)]
        row["player"] = (p95(kq_player), p95(sc_player))
        start = [cpu_timed([program, "--version"], env)[0] for _ in range(10)]
        row["start_ms"] = statistics.median(start) * 1000
        results[games] = row
        print(json.dumps({games: row}), flush=True)
    return results


def side_by_side_table(results):
    lines = ["| 2 cores, same run | games | Knightquill | SCID | ratio |", "|---|---|---|---|---|"]
    for games, row in sorted(results.items()):
        kq_wall, kq_cpu, kq_mb, sc_wall, sc_cpu, sc_mb = row["import"]
        n = f"{games:,}"
        lines.append(f"| import, wall (s) | {n} | {kq_wall:.1f} | {sc_wall:.1f} | {kq_wall / sc_wall:.1f}x |")
        lines.append(f"| import, CPU (s) | {n} | {kq_cpu:.1f} | {sc_cpu:.1f} | {kq_cpu / sc_cpu:.1f}x |")
        lines.append(f"| import, peak memory (MB) | {n} | {kq_mb:.0f} | {sc_mb:.0f} | {kq_mb / sc_mb:.1f}x |")
        kq_b, sc_b = row["bytes"]
        lines.append(f"| bytes a game, all files | {n} | {kq_b:.0f} | {sc_b:.0f} | {kq_b / sc_b:.1f}x |")
        for name, words in (("early", "exact position, plies 1-20"), ("deep", "exact position, past ply 20"),
                            ("unreached", "exact position no game reaches")):
            kq, sc, agree, count = row[name]
            lines.append(f"| {words}, p95 (ms; counts agree {agree}/{count}) | {n} | {kq:.0f} | "
                         f"{sc:.1f} | {kq / max(sc, 1e-6):.1f}x |")
        kq, sc = row["tree"]
        lines.append(f"| opening tree, plies 1-20, p95 (ms) | {n} | {kq:.0f} | {sc:.1f} | "
                     f"{kq / max(sc, 1e-6):.1f}x |")
        kq, sc = row["player"]
        lines.append(f"| player \"ka\" as White, a page (ms) | {n} | {kq:.0f} | {sc:.1f} | "
                     f"{kq / max(sc, 1e-6):.1f}x |")
    starts = ", ".join(f"{row['start_ms']:.0f} ms" for _, row in sorted(results.items()))
    loads = ", ".join(f"{row['load']:.1f}" for _, row in sorted(results.items()))
    return ("\n".join(lines) + f"\n\nKnightquill's searches are whole commands (its start, `--version`, takes "
            f"{starts}); SCID's are timed inside its shell. Load when each size began: {loads}.\n")


def write_notes(text, which="library"):
    path = os.path.join(ROOT, "docs", "performance.md")
    notes = open(path).read()
    begin, end = "<!-- library table: bench/libraryspeed.py writes it -->\n", "<!-- end of library table -->\n"
    if which == "scid":
        begin, end = "<!-- SCID table: bench/libraryspeed.py --scid writes it -->\n", "<!-- end of SCID table -->\n"
    if begin not in notes:
        notes += "\n" + begin + end
    head, rest = notes.split(begin, 1)
    tail = rest.split(end, 1)[1]
    with open(path, "w") as f:
        f.write(head + begin + f"Measured {time.strftime('%Y-%m-%d')}.\n\n" + text + end + tail)


def main():
    build = os.path.abspath(sys.argv[1])
    sizes = (100_000, 1_000_000)
    if "--games" in sys.argv:
        sizes = tuple(int(n) for n in sys.argv[sys.argv.index("--games") + 1].split(","))
    if "--scid-only" not in sys.argv:
        text = table(library_figures(build, sizes))
        print(text)
        if "--write-notes" in sys.argv:
            write_notes(text)
    if "--scid" in sys.argv or "--scid-only" in sys.argv:
        text = side_by_side_table(side_by_side(build, sizes))
        print(text)
        if "--write-notes" in sys.argv:
            write_notes(text, "scid")


if __name__ == "__main__":
    main()
