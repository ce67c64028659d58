"""PGN and rules figures of the real program against tools nobody here wrote, in one run: the
corpora, pgn-check beside pgn-extract, import of the last game of a large file, export beside
pgn-extract rewriting the same games, perft beside Stockfish's, and the start of a command beside a
Qt Core-only program. Every time comes with the peak memory of the process that spent it."""

import glob
import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ENGINE = shutil.which("stockfish") or "/usr/games/stockfish"
PGN_EXTRACT = shutil.which("pgn-extract") or "/usr/games/pgn-extract"
SELF_PLAY_GAMES = 6000


PEAKRUN = None  # bench/peakrun of the build folder, set by pgn_figures


def measured(command, stdout=subprocess.DEVNULL):
    """Wall seconds and peak resident kB of one run of a command, and its exit status; its output
    is thrown away unless `stdout` says where."""
    with tempfile.NamedTemporaryFile("r") as figures:
        status = subprocess.run([PEAKRUN, figures.name] + command, stdout=stdout,
                                stderr=subprocess.DEVNULL).returncode
        seconds, kb = figures.read().split()
    return float(seconds), int(kb), status


def alternated(commands, runs):
    """Each command run `runs` times, in turn, so that all see the same machine: the median time
    (s) and memory (kB) of each."""
    results = [[] for _ in commands]
    for _ in range(runs):
        for k, command in enumerate(commands):
            results[k].append(measured(command))
    return [(statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows)) for rows in results]


def corpora(build):
    """The two corpus files, made once into the build folder: Stockfish's self-play games, Debian's
    pychess lessons and puzzles and pgn-extract's eco.pgn, repeated to about 20 MB (more than
    50,000 games); and the self-play games repeated to about 100 MB."""
    folder = os.path.join(build, "corpus")
    os.makedirs(folder, exist_ok=True)
    selfplay = os.path.join(folder, "selfplay.pgn")
    if not os.path.exists(selfplay):
        subprocess.run([os.path.join(build, "bench", "makecorpus"), ENGINE, str(SELF_PLAY_GAMES), str(os.cpu_count()),
                        selfplay + ".part"], check=True)
        os.rename(selfplay + ".part", selfplay)
    engine_games = open(selfplay, "rb").read()
    learn = os.path.join(ROOT, ".cache", "debian-pgn", "usr", "share", "pychess", "learn")
    lessons = b"".join(open(path, "rb").read() + b"\n\n"
                       for path in sorted(glob.glob(os.path.join(learn, "*", "*.pgn"))))
    eco = open("/usr/share/pgn-extract/eco.pgn", "rb").read() + b"\n\n"
    mixed = os.path.join(folder, "mixed-20mb.pgn")
    if not os.path.exists(mixed):
        with open(mixed, "wb") as out:
            written = 0
            while written < 20 << 20:
                for part in (engine_games, lessons, eco * 8):
                    out.write(part)
                    written += len(part)
    large = os.path.join(folder, "selfplay-100mb.pgn")
    if not os.path.exists(large):
        with open(large, "wb") as out:
            for _ in range((100 << 20) // len(engine_games) + 1):
                out.write(engine_games)
    return mixed, large


def summary(program, path):
    out = subprocess.run([program, "pgn-check", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True).stdout
    return out.strip().splitlines()[-1]


def pgn_figures(build, runs=3):
    global PEAKRUN
    PEAKRUN = os.path.join(build, "bench", "peakrun")
    program = os.path.join(build, "program", "knightquill")
    mixed, large = corpora(build)
    figures = {}
    for name, path in (("mixed", mixed), ("large", large)):
        games = int(summary(program, path).split()[0])
        (ours, ours_kb), (theirs, theirs_kb) = alternated(
            [[program, "pgn-check", path], [PGN_EXTRACT, "-s", "-o", "/dev/null", path]], runs)
        figures[name] = {"mb": os.path.getsize(path) / (1 << 20), "games": games, "s": ours, "kb": ours_kb,
                         "ref_s": theirs, "ref_kb": theirs_kb}

    work = tempfile.mkdtemp(prefix="knightquill-bench-")
    try:
        folder = os.path.join(work, "program")
        os.makedirs(folder)
        shutil.copy(os.path.join(build, "program", "GIndex.dat"), folder)
        last = figures["large"]["games"]
        seconds, kb, status = measured([program, "import-pgn", "--folder", folder, "--slot", "1", "--replace",
                                        "--game", str(last), large])
        if status != 0:
            raise RuntimeError("import-pgn of the last game failed")
        figures["import_last"] = {"s": seconds, "kb": kb}

        # Sixty recorded games of 80 plies, exported whole, beside pgn-extract rewriting them.
        subprocess.run([os.path.join(build, "bench", "makegame"), folder, "80"], check=True, stdout=subprocess.DEVNULL)
        record = open(os.path.join(folder, "RF000.dat"), "rb").read()
        for slot in range(60):
            with open(os.path.join(folder, f"RF{slot:03d}.dat"), "wb") as f:
                f.write(record)
        exported = os.path.join(work, "sixty.pgn")
        subprocess.run([program, "export-pgn", "--folder", folder, "--all", "-o", exported], check=True)
        # To standard output, as pgn-extract writes (neither syncs); and to a file with -o, which
        # is written whole and synced before its rename.
        (ours, ours_kb), (synced, synced_kb), (theirs, theirs_kb) = alternated(
            [[program, "export-pgn", "--folder", folder, "--all"],
             [program, "export-pgn", "--folder", folder, "--all", "-o", os.path.join(work, "again.pgn")],
             [PGN_EXTRACT, "-s", "-o", os.path.join(work, "rewritten.pgn"), exported]], runs * 3)
        figures["export"] = {"s": ours, "kb": ours_kb, "ref_s": theirs, "ref_kb": theirs_kb, "synced_s": synced}

        # One 200-ply game imported, and how much of that is the program's start.
        subprocess.run([os.path.join(build, "bench", "makegame"), folder, "200"], check=True, stdout=subprocess.DEVNULL)
        one = os.path.join(work, "one.pgn")
        subprocess.run([program, "export-pgn", "--folder", folder, "0", "-o", one], check=True)
        (imported, imported_kb), (version, version_kb), (core, core_kb) = alternated(
            [[program, "import-pgn", "--folder", folder, "--slot", "2", "--replace", one], [program, "--version"],
             [os.path.join(build, "bench", "coreonly")]], runs * 10)
        figures["import_one"] = {"s": imported, "kb": imported_kb}
        figures["version"] = {"s": version, "kb": version_kb, "ref_s": core, "ref_kb": core_kb}
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return figures


def stockfish_perft(fen, depth, runs=3):
    """Stockfish's own perft time: from sending "go perft" to its count, in one running engine."""
    process = subprocess.Popen([ENGINE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    process.stdin.write("uci\nisready\n")
    process.stdin.flush()
    for line in process.stdout:
        if line.startswith("readyok"):
            break
    times = []
    for _ in range(runs):
        process.stdin.write(f"position fen {fen}\n")
        begin = time.monotonic()
        process.stdin.write(f"go perft {depth}\n")
        process.stdin.flush()
        for line in process.stdout:
            if line.startswith("Nodes searched"):
                break
        times.append((time.monotonic() - begin) * 1000)
    process.stdin.write("quit\n")
    process.stdin.flush()
    process.wait()
    return statistics.median(times)


START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"


def perft_references():
    return {"start5": stockfish_perft(START, 5), "start6": stockfish_perft(START, 6),
            "kiwipete4": stockfish_perft(KIWIPETE, 4)}


def long_record_file(path, records):
    """A record file of the knights going out and back, `records` records of 67 bytes, as the
    program writes them."""
    def square(index, side, piece, picture):
        shade = 5 if (index // 8 + index % 8) % 2 == 0 else 10
        return b" %d \r\n%s\r\n %d \r\n %d \r\n%s\r\n" % (index, picture, shade, side, piece)

    def board(name):
        return 63 - ("abcdefgh".index(name[0]) + 8 * (int(name[1]) - 1))

    cycle = b"".join(square(board(a), 0, b"Blank", b"BLUE.BMP") +
                     square(board(b), side, b"Knight", b"NWB.JPG" if side == 2 else b"NYB.JPG")
                     for a, b, side in (("g1", "f3", 2), ("g8", "f6", 1), ("f3", "g1", 2), ("f6", "g8", 1)))
    with open(path, "wb") as f:
        for _ in range(records // 4):
            f.write(cycle)


def record_file_figures(build, runs=3):
    """check and export-pgn -o of a 500,000-record file and of one at the 256 MB bound, beside
    wc -l reading the same file: time and peak memory, which must not grow with the file."""
    global PEAKRUN
    PEAKRUN = os.path.join(build, "bench", "peakrun")
    program = os.path.join(build, "program", "knightquill")
    work = tempfile.mkdtemp(prefix="knightquill-bench-")
    figures = {}
    try:
        for name, records in (("half_million", 500000), ("bound", (256 << 20) // 67 // 4 * 4)):
            folder = os.path.join(work, name)
            os.makedirs(folder)
            shutil.copy(os.path.join(build, "program", "GIndex.dat"), folder)
            long_record_file(os.path.join(folder, "RF001.dat"), records)
            out = os.path.join(work, name + ".pgn")
            (check, check_kb), (export, export_kb), (wc, wc_kb) = alternated(
                [[program, "check", "--folder", folder], [program, "export-pgn", "--folder", folder, "1", "-o", out],
                 ["wc", "-l", os.path.join(folder, "RF001.dat")]], runs)
            figures[name] = {"records": records, "mb": os.path.getsize(os.path.join(folder, "RF001.dat")) / (1 << 20),
                             "check_s": check, "check_kb": check_kb, "export_s": export, "export_kb": export_kb,
                             "wc_s": wc, "wc_kb": wc_kb}
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return figures
