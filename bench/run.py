#!/usr/bin/env python3
"""Runs every benchmark of Knightquill and prints one table. Each figure is set against a
reference measured in the same run, since absolute times on a shared machine are noise.
Usage: bench/run.py <build folder configured with -DKNIGHTQUILL_BENCH=ON>"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import pgnspeed

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def wait_for(condition, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.002)
    raise RuntimeError("timed out")


class Display:
    def __init__(self):
        for n in range(400, 600):
            if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
                self.name = f":{n}"
                break
        self.work = tempfile.mkdtemp(prefix="knightquill-bench-")
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.work,
                        XDG_CONFIG_HOME=self.work)
        self.server = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.name[1:]}"))

    def shown(self, name):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)
        time.sleep(0.15)

    def close(self):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def processor_share(process, seconds):
    """The share of one core a process uses over the given time; the process is ended after."""
    time.sleep(0.3)
    before, begin = cpu_seconds(process.pid), time.monotonic()
    time.sleep(seconds)
    share = (cpu_seconds(process.pid) - before) / (time.monotonic() - begin)
    process.terminate()
    process.wait()
    return share


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM"):
                return int(line.split()[1])
    return 0


def start_up(display, program, name):
    """Launch to the X server's MapNotify of the program's first top-level window, read from xev
    watching the root window, and the program's peak memory."""
    watcher = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=display.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, bufsize=1)
    mapped = threading.Event()
    when = []

    def watch():
        for line in watcher.stdout:
            if line.startswith("MapNotify") and not mapped.is_set():
                when.append(time.monotonic())
                mapped.set()

    reader = threading.Thread(target=watch, daemon=True)
    reader.start()
    time.sleep(0.2)  # xev has selected its events
    begin = time.monotonic()
    process = subprocess.Popen([program], env=display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not mapped.wait(15):
        raise RuntimeError("no window was mapped")
    wait_for(lambda: display.shown(name))
    time.sleep(0.3)
    memory = peak_kb(process.pid)
    process.terminate()
    process.wait()
    watcher.terminate()
    watcher.wait()
    return (when[0] - begin) * 1000, memory


def startup_figures(display, build, runs=7):
    app, bare = [], []
    program_dir = os.path.join(build, "program")
    for _ in range(runs):  # alternating, so both see the same machine
        app.append(start_up(display, os.path.join(program_dir, "knightquill"), "^Chess"))
        bare.append(start_up(display, os.path.join(build, "bench", "barewindow"), "^Bare"))
    med = lambda rows, k: statistics.median(r[k] for r in rows)
    return med(app, 0), med(bare, 0), med(app, 1), med(bare, 1)


def wait_cpu_figures(display, build):
    """Processor share of the real program during a 5-second playback wait."""
    folder = os.path.join(display.work, "program")
    shutil.copytree(os.path.join(build, "program"), folder)
    shutil.copy(os.path.join(ROOT, "tests", "data", "record-worked-example.dat"), os.path.join(folder, "RF000.dat"))
    process = subprocess.Popen([os.path.join(folder, "knightquill")], env=display.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: display.shown("^Chess"))
    # A bare X server maximises nothing: give the frame the screen, as a desktop would.
    frame = display.shown("^Chess")[0]
    display.xdo("windowmove", frame, 0, 0, "windowsize", frame, 1280, 800)
    time.sleep(0.5)
    display.xdo("mousemove", 297, 8, "click", 1)   # Start
    display.xdo("mousemove", 508, 55, "click", 1)  # Reset Board
    display.xdo("mousemove", 850, 365, "click", 1)  # the first game
    display.xdo("key", "Down")
    display.xdo("mousemove", 880, 455, "click", 1)  # the delay
    display.xdo("key", "ctrl+a")
    display.xdo("type", "5")
    display.xdo("mousemove", 892, 503, "click", 1)  # Play
    wait_for(lambda: display.shown("^Knightquill$"))
    display.xdo("key", "Return")
    share = processor_share(process, 4.0)
    spin = processor_share(subprocess.Popen([sys.executable, "-c", "while True: pass"]), 2.0)
    return share * 100, spin * 100


def google_benchmarks(build):
    out = subprocess.run([os.path.join(build, "bench", "bench_moves"), "--benchmark_format=json",
                          "--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True).stdout
    figures = {}
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            figures[row["run_name"]] = row["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[row["time_unit"]]
    return figures  # microseconds


def chess_benchmarks(build):
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/games")  # Debian keeps pgn-extract there
    out = subprocess.run([os.path.join(build, "bench", "bench_chess"), "--benchmark_format=json"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True, env=env).stdout
    rows = json.loads(out)["benchmarks"]
    units = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}
    return {row["run_name"].split("/")[0]: row["real_time"] * units[row["time_unit"]] for row in rows}  # ms


def playback_benchmarks(build):
    out = subprocess.run([os.path.join(build, "bench", "bench_playback")], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True, text=True).stdout
    return {key: float(value) for key, value in (line.split() for line in out.splitlines())}


def timed(command, runs=5):
    """The median wall time of a command, in milliseconds."""
    times = []
    for _ in range(runs):
        begin = time.monotonic()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times.append((time.monotonic() - begin) * 1000)
    return statistics.median(times)


def picture_figures(build):
    """The real program's board-image and animate on a 100-move (200-ply) game at 400 x 400
    pixels, against ImageMagick making the same file from the same frames."""
    work = tempfile.mkdtemp(prefix="knightquill-bench-")
    try:
        folder = os.path.join(work, "program")
        shutil.copytree(os.path.join(build, "program"), folder)
        records = int(subprocess.run([os.path.join(build, "bench", "makegame"), folder, "200"],
                                     stdout=subprocess.PIPE, check=True, text=True).stdout)
        program = os.path.join(folder, "knightquill")
        base = [program, "--folder", folder, "--size", "400", "0"]
        gif, png = os.path.join(work, "game.gif"), os.path.join(work, "board.png")
        figures = {"records": records}
        figures["gif_ms"] = timed([program, "animate"] + base[1:] + ["-o", gif], runs=3)
        figures["gif_kb"] = os.path.getsize(gif) / 1024
        figures["png_ms"] = timed([program, "board-image"] + base[1:] + ["-o", png])
        figures["png_kb"] = os.path.getsize(png) / 1024
        figures["start_ms"] = timed([program, "board-image", "--help"])
        # The same frames as PNG files, then ImageMagick's GIF of them, optimised to changed areas.
        frames = []
        for k in range(records + 1):
            frames.append(os.path.join(work, f"frame{k:04d}.png"))
            subprocess.run([program, "board-image"] + base[1:] + ["--move", str(k), "-o", frames[-1]], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        reference = os.path.join(work, "imagemagick.gif")
        figures["im_gif_ms"] = timed(["convert", "-delay", "100", "-loop", "0"] + frames +
                                     ["-layers", "Optimize", reference], runs=1)
        figures["im_gif_kb"] = os.path.getsize(reference) / 1024
        optimised = os.path.join(work, "optimised.png")
        subprocess.run(["convert", png, "-strip", "-define", "png:compression-level=9", optimised], check=True)
        figures["im_png_kb"] = os.path.getsize(optimised) / 1024
        return figures
    finally:
        shutil.rmtree(work, ignore_errors=True)


def bare_uci(fens, nodes, engine):
    """The engine commands a review sends, from a bare script with one engine process: the
    reference the review's own cost is set against."""
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        process.stdin.write(line + "\n")
        process.stdin.flush()

    def until(prefix):
        for line in process.stdout:
            if line.startswith(prefix):
                return line

    send("uci")
    until("uciok")
    for option in ("Threads value 1", "Hash value 16"):
        send("setoption name " + option)
    send("isready")
    until("readyok")
    for fen in fens:
        send("setoption name MultiPV value 1")
        send("ucinewgame")
        send("isready")
        until("readyok")
        send("position fen " + fen)
        send(f"go nodes {nodes}")
        until("bestmove")
    send("quit")
    process.wait()


def review_figures(build, nodes=50000, runs=3):
    """The review of an 80-ply game by the command line, on one process and on two, against the
    same engine commands sent by a bare script; and the board window's figures."""
    engine = shutil.which("stockfish") or "/usr/games/stockfish"
    work = tempfile.mkdtemp(prefix="knightquill-bench-")
    try:
        folder = os.path.join(work, "program")
        os.makedirs(folder)
        fens_file = os.path.join(work, "fens")
        subprocess.run([os.path.join(build, "bench", "makegame"), folder, "80", fens_file], check=True,
                       stdout=subprocess.DEVNULL)
        fens = open(fens_file).read().split("\n")[:-1]
        program = os.path.join(build, "program", "knightquill")
        times = {"bare": [], "one": [], "two": []}
        outputs = {}
        for run in range(runs):
            for name in ("bare", "one", "two"):
                env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, f"cache-{name}-{run}"))
                begin = time.monotonic()
                if name == "bare":
                    bare_uci(fens, nodes, engine)
                else:
                    out = subprocess.run([program, "review", "--folder", folder, "--nodes", str(nodes), "--jobs",
                                          "1" if name == "one" else "2", "0"], stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, check=True, env=env).stdout
                    outputs.setdefault(name, out)
                    if out != outputs[name]:
                        raise RuntimeError("two runs of the review differ")
                times[name].append(time.monotonic() - begin)
        if outputs["one"] != outputs["two"]:
            raise RuntimeError("one and two processes give different reviews")
        figures = {name: statistics.median(values) for name, values in times.items()}
        out = subprocess.run([os.path.join(build, "bench", "bench_review")], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True, text=True).stdout
        figures.update({key: float(value) for key, value in (line.split() for line in out.splitlines())})
        return figures
    finally:
        shutil.rmtree(work, ignore_errors=True)


def movelist_benchmarks(build):
    out = subprocess.run([os.path.join(build, "bench", "bench_movelist")], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True, text=True).stdout
    return {key: float(value) for key, value in (line.split() for line in out.splitlines())}


def write_notes(table):
    """Puts the table into docs/performance.md, between its markers."""
    path = os.path.join(ROOT, "docs", "performance.md")
    text = open(path).read()
    begin, end = "<!-- table: bench/run.py writes it -->\n", "<!-- end of table -->\n"
    head, rest = text.split(begin, 1)
    tail = rest.split(end, 1)[1]
    with open(path, "w") as f:
        f.write(head + begin + f"Measured {time.strftime('%Y-%m-%d')}.\n\n" + table + end + tail)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-bench"))
    display = Display()
    try:
        start_ms, bare_ms, start_kb, bare_kb = startup_figures(display, build)
        wait_share, spin_share = wait_cpu_figures(display, build)
    finally:
        display.close()
    moves = google_benchmarks(build)
    play = playback_benchmarks(build)
    chess = chess_benchmarks(build)
    pictures = picture_figures(build)
    review = review_figures(build)
    listed = movelist_benchmarks(build)
    pgn = pgnspeed.pgn_figures(build)
    records = pgnspeed.record_file_figures(build)
    perft = pgnspeed.perft_references()
    mb = lambda kb: kb / 1024

    rows = [
        ("Start-up to mapped window (ms)", start_ms, "bare Qt window", bare_ms, 1.15),
        ("Start-up peak memory (kB)", start_kb, "bare Qt window", bare_kb, 1.2),
        ("Accepted drop, no painting (us)", moves["BM_AcceptedDrop"], "two bare appends",
         moves["BM_BareAppends"], 2.0),
        ("Cancel Last Move, 1M records (ms)", moves["BM_CancelOnAMillionRecords"] / 1000, "wc -l",
         moves["BM_WcOnAMillionRecords"] / 1000, 1.5),
        ("Show a square's picture (us)", play["show_square_us"], "setPixmap, decoded",
         play["bare_set_pixmap_us"], None),
        ("Playback at delay 0, per move (us)", play["playback_us_per_move"], "read+apply only",
         play["reading_us_per_move"], None),
        ("CPU during a 5 s playback wait (%)", wait_share, "spinning loop", spin_share, None),
        ("Step to the end of 400 plies (ms)", play["step_to_end_ms"], "replaying alone",
         play["replay_alone_ms"], None),
        ("Step back to the start (ms)", play["step_to_start_ms"], "replaying alone", play["replay_alone_ms"], None),
        ("Drop, window and list, 10 records (us)", listed["drop_list_10_us"], "list on another game",
         listed["drop_nolist_10_us"], None),
        ("Drop, window and list, 1,000 rec. (us)", listed["drop_list_1000_us"], "list on another game",
         listed["drop_nolist_1000_us"], None),
        ("Drop, window and list, 4,000 rec. (us)", listed["drop_list_4000_us"], "list on another game",
         listed["drop_nolist_4000_us"], None),
        ("  4,000 records against 10 (us)", listed["drop_list_4000_us"], "10 records", listed["drop_list_10_us"],
         1.5),
        ("Step to the end of 2,000 records (ms)", listed["step_to_end_2000_ms"], "-", float("nan"), None),
        ("500,000 records chosen: listed (ms)", listed["long_listed_ms"], "-", float("nan"), None),
        ("  longest event-loop stall (ms)", listed["long_longest_stall_ms"], "-", float("nan"), None),
        ("  bytes a move in the list", listed["long_bytes_per_move"], "-", float("nan"), None),
        ("  memory at its peak (MB)", listed["long_peak_mb"], "-", float("nan"), None),
        ("  memory after game 0 chosen (MB)", listed["long_after_mb"], "-", float("nan"), None),
        (f"pgn-check, {pgn['mixed']['mb']:.0f} MB, {pgn['mixed']['games']} games (s)", pgn["mixed"]["s"],
         "pgn-extract -s", pgn["mixed"]["ref_s"], 1.0),
        ("  its peak memory (MB)", mb(pgn["mixed"]["kb"]), "pgn-extract -s", mb(pgn["mixed"]["ref_kb"]), None),
        (f"pgn-check, {pgn['large']['mb']:.0f} MB, {pgn['large']['games']} games (s)", pgn["large"]["s"],
         "pgn-extract -s", pgn["large"]["ref_s"], 1.0),
        ("  its peak memory (MB)", mb(pgn["large"]["kb"]), "pgn-extract -s", mb(pgn["large"]["ref_kb"]), None),
        (f"import-pgn --game {pgn['large']['games']} of it (s)", pgn["import_last"]["s"], "-", float("nan"), None),
        ("  its peak memory (MB)", mb(pgn["import_last"]["kb"]), "-", float("nan"), None),
        ("export-pgn --all, 60 games, stdout (ms)", pgn["export"]["s"] * 1000, "pgn-extract rewriting",
         pgn["export"]["ref_s"] * 1000, 3.0),
        ("  its peak memory (MB)", mb(pgn["export"]["kb"]), "pgn-extract", mb(pgn["export"]["ref_kb"]), None),
        ("  with -o, written and synced (ms)", pgn["export"]["synced_s"] * 1000, "pgn-extract rewriting",
         pgn["export"]["ref_s"] * 1000, None),
        ("import-pgn of a 200-ply game (ms)", pgn["import_one"]["s"] * 1000, "--version",
         pgn["version"]["s"] * 1000, None),
        ("knightquill --version (ms)", pgn["version"]["s"] * 1000, "Qt Core-only program",
         pgn["version"]["ref_s"] * 1000, 1.5),
        ("  its peak memory (MB)", mb(pgn["version"]["kb"]), "Qt Core-only program", mb(pgn["version"]["ref_kb"]),
         None),
        ("check, 500,000 records, 32 MB (s)", records["half_million"]["check_s"], "wc -l",
         records["half_million"]["wc_s"], None),
        ("  its peak memory (MB)", mb(records["half_million"]["check_kb"]), "wc -l",
         mb(records["half_million"]["wc_kb"]), None),
        ("export-pgn -o, 500,000 records (s)", records["half_million"]["export_s"], "wc -l",
         records["half_million"]["wc_s"], None),
        ("  its peak memory (MB)", mb(records["half_million"]["export_kb"]), "wc -l",
         mb(records["half_million"]["wc_kb"]), None),
        (f"check, {records['bound']['records']:,} records, 256 MB (s)", records["bound"]["check_s"], "wc -l",
         records["bound"]["wc_s"], None),
        ("  its peak memory (MB)", mb(records["bound"]["check_kb"]), "wc -l", mb(records["bound"]["wc_kb"]), None),
        ("export-pgn -o of it (s)", records["bound"]["export_s"], "wc -l", records["bound"]["wc_s"], None),
        ("  its peak memory (MB)", mb(records["bound"]["export_kb"]), "wc -l", mb(records["bound"]["wc_kb"]), None),
        ("Perft 5, start, 4,865,609 nodes (ms)", chess["BM_PerftStart5"], "Stockfish go perft", perft["start5"],
         4.0),
        ("Perft 6, start, 119,060,324 nodes (ms)", chess["BM_PerftStart6"], "Stockfish go perft", perft["start6"],
         4.0),
        ("Perft 4, Kiwipete, 4,085,603 nodes (ms)", chess["BM_PerftKiwipete4"], "Stockfish go perft",
         perft["kiwipete4"], 4.0),
        ("Export of a 200-ply game (ms)", chess["BM_Export200Plies"], "-", float("nan"), None),
        ("Import of a 200-ply game (ms)", chess["BM_Import200Plies"], "-", float("nan"), None),
        (f"GIF of 100 moves ({pictures['records']} rec.), 400 px (ms)", pictures["gif_ms"], "ImageMagick, frames",
         pictures["im_gif_ms"], None),
        ("  its size (kB)", pictures["gif_kb"], "ImageMagick's GIF", pictures["im_gif_kb"], 1.0),
        ("Board PNG, 400 px, whole command (ms)", pictures["png_ms"], "command, no drawing", pictures["start_ms"], None),
        ("  its size (kB)", pictures["png_kb"], "ImageMagick, -9", pictures["im_png_kb"], None),
        ("Review of 80 plies, 1 process (s)", review["one"], "bare UCI script", review["bare"], 1.05),
        ("Review of 80 plies, 2 processes (s)", review["two"], "1 process", review["one"], 0.6),
        ("First mark in the window (ms)", review["first_mark_ms"], "-", float("nan"), None),
        ("Longest event-loop stall (ms)", review["longest_stall_ms"], "-", float("nan"), None),
        ("Reopen a reviewed game (ms)", review["reopen_ms"], "-", float("nan"), None),
    ]
    lines = [f"| {'measure':36} | {'Knightquill':>11} | {'reference':18} | {'ref. value':>10} | {'ratio':>6} | aim |",
             f"|{'-' * 38}|{'-' * 13}|{'-' * 20}|{'-' * 12}|{'-' * 8}|-----|"]
    aims = {"Show a square's picture (us)": ("< 20 us", play["show_square_us"] < 20),
            "CPU during a 5 s playback wait (%)": ("<= 2 %", wait_share <= 2),
            "First mark in the window (ms)": ("<= 1500 ms", review["first_mark_ms"] <= 1500),
            "Longest event-loop stall (ms)": ("<= 50 ms", review["longest_stall_ms"] <= 50),
            "Reopen a reviewed game (ms)": ("<= 50 ms", 0 <= review["reopen_ms"] <= 50),
            "Step to the end of 2,000 records (ms)": ("<= 1 ms", listed["step_to_end_2000_ms"] <= 1),
            "  longest event-loop stall (ms)": ("<= 100 ms", listed["long_longest_stall_ms"] <= 100),
            "  bytes a move in the list": ("<= 64", listed["long_bytes_per_move"] <= 64),
            f"import-pgn --game {pgn['large']['games']} of it (s)": ("<= 1.5 s", pgn["import_last"]["s"] <= 1.5)}
    # Memory that must not grow with the file: the PGN reading commands' peaks.
    memory_aims = {k for k in range(1, len(rows)) if rows[k][0] == "  its peak memory (MB)" and
                   rows[k - 1][0].startswith(("pgn-check", "import-pgn --game"))}
    # The record file commands at the 256 MB bound: at most 64 MB.
    record_aims = {k for k in range(1, len(rows)) if rows[k][0] == "  its peak memory (MB)" and
                   rows[k - 1][0].startswith(("check, ", "export-pgn -o"))}
    for k, (name, value, ref_name, ref, aim) in enumerate(rows):
        ratio = value / ref if ref == ref and ref else float("nan")
        if aim is not None:
            verdict = f"<= {aim}: {'met' if ratio <= aim else 'NOT met'}"
        elif name in aims:
            verdict = f"{aims[name][0]}: {'met' if aims[name][1] else 'NOT met'}"
        elif k in memory_aims:
            verdict = f"<= 32 MB: {'met' if value <= 32 else 'NOT met'}"
        elif k in record_aims:
            verdict = f"<= 64 MB: {'met' if value <= 64 else 'NOT met'}"
        else:
            verdict = "-"
        lines.append(f"| {name:36} | {value:11.2f} | {ref_name:18} | {ref:10.2f} | {ratio:6.2f} | {verdict} |")
    table = "\n".join(lines) + "\n"
    print(table, end="")
    if "--write-notes" in sys.argv:
        write_notes(table)


if __name__ == "__main__":
    main()
