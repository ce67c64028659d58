#!/usr/bin/env python3
"""The command line without a display: each kind of call, its exit status (0 success, 1 usage,
2 a file or game not handled), what it says on standard error, and what it leaves in the folder."""

import argparse
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import bounded  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--program", required=True)
parser.add_argument("--index", required=True)
parser.add_argument("--fixtures", required=True)
# The long record file's records: the sanitizers' build reads fewer, as it runs many times slower.
parser.add_argument("--long-records", type=int, default=500000)
args = parser.parse_args()

work = tempfile.mkdtemp(prefix="knightquill-cli-")
folder = os.path.join(work, "folder")
os.mkdir(folder)
shutil.copy(args.index, os.path.join(folder, "GIndex.dat"))
special = os.path.join(args.fixtures, "pgn", "special-moves.pgn")
illegal = os.path.join(work, "illegal.pgn")
with open(illegal, "w") as f:
    f.write("[White \"A\"]\n\n1. e4 e5 2. Ke3 *\n")
os.mkfifo(os.path.join(work, "pipe.pgn"))
third_illegal = os.path.join(work, "third-illegal.pgn")  # two legal games, then a king that walks into check
with open(third_illegal, "w") as f:
    f.write("[Event \"First\"]\n\n1. e4 e5 1-0\n\n[Event \"Second\"]\n\n1. d4 d5 2. c4 *\n\n"
            "[Event \"Third\"]\n[White \"C\"]\n[Black \"D\"]\n\n1. e4 e5 2. Ke2 Qh4 3. Kf3 Qf4+ 4. Kg3 *\n")
not_pgn = os.path.join(work, "notes.txt")
with open(not_pgn, "w") as f:
    f.write("Shopping: bread, milk.\n")
empty = os.path.join(work, "empty.pgn")
open(empty, "w").close()
with open(os.path.join(folder, "RF009.dat"), "wb") as f:  # a game no chess rule allows
    record = open(os.path.join(args.fixtures, "record-worked-example.dat"), "rb").read()
    f.write(record + record.replace(b" 9 \r\n", b" 2 \r\n", 1))
damaged = os.path.join(work, "damaged")  # a folder of its own, so that check and --all above do not see it
os.mkdir(damaged)
with open(os.path.join(damaged, "RF008.dat"), "wb") as f:  # one whole record, then damage
    f.write(open(os.path.join(args.fixtures, "record-worked-example.dat"), "rb").read() + b"garbage\r\n" * 10)
os.symlink(os.path.join(work, "illegal.pgn"), os.path.join(damaged, "RF007.dat"))
png, small, gif, cut = (os.path.join(work, name) for name in ("board.png", "small.png", "game.gif", "cut.gif"))
env = dict(os.environ)
env.pop("DISPLAY", None)  # no display is needed
env.pop("WAYLAND_DISPLAY", None)
env["QT_QPA_PLATFORM"] = "xcb"  # would fail if anything tried to open a window
# A home of its own: the names an import keeps go there, not into the developer's folders.
for variable, sub in (("HOME", ""), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_CONFIG_HOME", "config")):
    env[variable] = os.path.join(work, "home", sub)
os.makedirs(env["XDG_DATA_HOME"])

F = ["--folder", folder]
cases = [
    # (label, arguments, exit status, text on standard error, text on standard output)
    ("help", ["--help"], 0, "", "export-pgn"),
    ("version", ["--version"], 0, "", "3.0.0"),
    ("command help", ["import-pgn", "--help"], 0, "", "--slot"),
    ("unknown option", ["export-pgn", "--colour", "0"], 1, "Unknown option", ""),
    ("no game named", ["export-pgn"] + F, 1, "Name at least one game", ""),
    ("a game that is no game", ["export-pgn"] + F + ["queen"], 1, "names no game", ""),
    ("no slot", ["import-pgn"] + F + [special], 1, "--slot N", ""),
    ("slot out of range", ["import-pgn"] + F + ["--slot", "60", special], 1, "--slot N", ""),
    ("missing file", ["import-pgn"] + F + ["--slot", "1", os.path.join(work, "none.pgn")], 2, "could not be read", ""),
    ("a pipe for a file", ["import-pgn"] + F + ["--slot", "1", os.path.join(work, "pipe.pgn")], 2,
     "not an ordinary file", ""),
    ("no such game", ["import-pgn"] + F + ["--slot", "1", "--game", "9", special], 2, "holds 4 games", ""),
    ("an illegal move", ["import-pgn"] + F + ["--slot", "1", illegal], 2,
     "Nothing was imported: game 1, move 2. Ke3: not a legal move here", ""),
    ("import", ["import-pgn"] + F + ["--slot", "1", special], 0, "is game 001 (RF001.dat)", ""),
    ("a slot that holds a game", ["import-pgn"] + F + ["--slot", "1", "--game", "3", special], 2, "--replace", ""),
    ("replace", ["import-pgn"] + F + ["--slot", "1", "--game", "3", "--replace", special], 0, "Scholar's mate", ""),
    ("pgn-check of a legal file", ["pgn-check", special], 0, "", "4 games, 32 plies, 0 refused.\n"),
    ("pgn-check names the game that fails, its tags and its move", ["pgn-check", third_illegal], 2, "",
     'game 3 (line 9) [Event "Third"] [White "C"] [Black "D"]: move 4. Kg3: not a legal move here\n'
     "3 games, 11 plies, 1 refused.\n"),
    ("pgn-check of a file that is no PGN", ["pgn-check", not_pgn], 2, "",
     "game 1 (line 1): move 1. Shopping:: not a legal move here\n1 game, 0 plies, 1 refused.\n"),
    ("pgn-check of an empty file", ["pgn-check", empty], 2, "holds no PGN game", "0 games, 0 plies, 0 refused."),
    ("pgn-check of a pipe by name", ["pgn-check", os.path.join(work, "pipe.pgn")], 2, "not an ordinary file", ""),
    ("export to standard output", ["export-pgn"] + F + ["1"], 0, "", "4. Qxf7# 1-0"),
    ("export of an empty slot", ["export-pgn"] + F + ["5"], 2, "RF005.dat: there is no such file", ""),
    ("export that stops", ["export-pgn"] + F + ["RF009.dat"], 2,
     "record 2: Yellow Pawn f8\u2013g6 is not a legal chess move here", "f8-g6 is not a legal"),
    ("export to a file", ["export-pgn"] + F + ["-o", os.path.join(work, "out.pgn"), "--all"], 2, "RF009.dat", ""),
    ("check", ["check"] + F, 0, "", "RF001.dat: 7 whole records, a legal chess game of 7 moves"),
    ("check of no folder", ["check", "--folder", os.path.join(work, "none")], 2, "There is no folder", ""),
    ("check names the opening", ["check"] + F, 0, "", "; opening: C23 Bishop's opening\n"),
    ("opening of a position", ["opening", "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"], 0,
     "", "C50 Giuoco Piano\n"),
    ("opening of a game", ["opening"] + F + ["--game", "1"], 0, "", "C23 Bishop's opening\n"),
    ("opening of a position no line reaches", ["opening", "8/8/8/8/8/8/8/K6k w - - 0 1"], 2,
     "No opening of the table reaches it", ""),
    ("opening of no position", ["opening", "not a fen"], 1, "is no position", ""),
    ("opening of an empty slot", ["opening"] + F + ["--game", "5"], 2, "RF005.dat: there is no such file", ""),
    ("export names the opening", ["export-pgn"] + F + ["1"], 0, "", '[ECO "C23"]\n[Opening "Bishop\'s opening"]\n'),
    ("board picture", ["board-image"] + F + ["1", "-o", png], 0, "", ""),
    ("board picture after move 3, flipped, small", ["board-image"] + F + ["--flip", "--size", "300", "--move", "3",
                                                                          "RF001.dat", "-o", small], 0, "", ""),
    ("board picture past the game's end", ["board-image"] + F + ["1", "--move", "99", "-o", png], 2,
     "RF001.dat has 7 moves", ""),
    ("board picture of an empty slot", ["board-image"] + F + ["5", "-o", png], 2, "RF005.dat: there is no such file",
     ""),
    ("board picture without a file to write", ["board-image"] + F + ["1"], 1, "-o FILE", ""),
    ("board picture too small", ["board-image"] + F + ["--size", "10", "1", "-o", png], 1, "--size PX", ""),
    ("animation", ["animate"] + F + ["--size", "400", "--delay", "0.5", "1", "-o", gif], 0, "", ""),
    ("animation without a delay", ["animate"] + F + ["--delay", "0", "1", "-o", gif], 1, "--delay S", ""),
    ("animation of a damaged game", ["animate", "--folder", damaged, "8", "-o", cut], 2,
     "RF008.dat is damaged at move 2: the animation shows the moves before it", ""),
    ("animation of a link", ["animate", "--folder", damaged, "7", "-o", cut], 2, "RF007.dat: it is a symbolic link", ""),
    # Last, as it fills a slot the exports above would otherwise see.
    ("a game after an illegal one is imported", ["import-pgn"] + F + ["--slot", "3", "--game", "2", third_illegal], 0,
     "Game 2 of", ""),
]
failures = 0
for label, arguments, status, err, out in cases:
    done = bounded.run([args.program] + arguments, env=env)
    stderr, stdout = done.stderr.decode("utf-8", "replace"), done.stdout.decode("latin-1")
    if done.returncode != status or err not in stderr or out not in stdout:
        failures += 1
        print(f"FAIL {label}: exit {done.returncode} (wanted {status})\n  stderr: {stderr.strip()[:300]}"
              f"\n  stdout: {stdout.strip()[:300]}")
    else:
        print(f"PASS {label}")
done = bounded.run([args.program, "pgn-check", "-"], input=open(third_illegal, "rb").read(), env=env)
if done.returncode != 2 or not done.stdout.endswith(b"3 games, 11 plies, 1 refused.\n"):
    failures += 1
    print(f"FAIL pgn-check of standard input: exit {done.returncode}, {done.stdout!r}")
else:
    print("PASS pgn-check of standard input")
with open(os.path.join(work, "out.pgn"), "rb") as f:
    written = f.read()
if written.count(b"[Event ") != 2:  # RF001.dat and the stopped RF009.dat
    failures += 1
    print("FAIL export --all: expected two games in the file")
with open(os.path.join(folder, "GIndex.dat"), "rb") as f:
    index = f.read().split(b"\r\n")
if index[1] != b"001Scholar's mate" or index[2] != b"002Untitled game":
    failures += 1
    print(f"FAIL the index after the imports: {index[:3]}")
# What was drawn: PNG and GIF headers name their size; the damaged game's animation has its frames.
for path, kind, width in ((png, b"\x89PNG", 536), (small, b"\x89PNG", 300), (gif, b"GIF89a", 400)):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    size = int.from_bytes(data[16:20], "big") if kind == b"\x89PNG" else int.from_bytes(data[6:8], "little")
    if not data.startswith(kind) or size != width:
        failures += 1
        print(f"FAIL {os.path.basename(path)}: not a {kind!r} picture {width} pixels wide")
if not os.path.exists(cut) or open(cut, "rb").read().count(b"\x21\xf9\x04") != 2:  # two frames: start, move 1
    failures += 1
    print("FAIL the damaged game's animation should hold its starting position and its one whole move")


# Where the output goes: a pipe or a device is refused untouched, a link is written through to its
# target, a copy left by an interrupted write is removed, and a write that fails (a file size limit
# standing in for a full disk) keeps the old file and says so with status 2.
def run(arguments, **extra):
    return bounded.run([args.program] + arguments, env=env, **extra)


def expect(label, condition, done):
    global failures
    if condition:
        print(f"PASS {label}")
    else:
        failures += 1
        print(f"FAIL {label}: exit {done.returncode}, stderr: {done.stderr.decode(errors='replace').strip()[:300]}")


outputs = os.path.join(work, "outputs")
os.mkdir(outputs)
fifo = os.path.join(outputs, "fifo.pgn")
os.mkfifo(fifo)
done = run(["export-pgn"] + F + ["1", "-o", fifo])
expect("output to a pipe is refused, the pipe left as it was",
       done.returncode == 2 and b"not an ordinary file" in done.stderr and stat.S_ISFIFO(os.lstat(fifo).st_mode), done)
if os.geteuid() == 0:
    done = run(["export-pgn"] + F + ["1", "-o", "/dev/null"])
    expect("output to a device is refused", done.returncode == 2 and stat.S_ISCHR(os.lstat("/dev/null").st_mode), done)
target = os.path.join(outputs, "target.pgn")
with open(target, "w") as f:
    f.write("old")
link = os.path.join(outputs, "link.pgn")
os.symlink(target, link)
stale = os.path.join(outputs, ".target.pgn.abc123.new")
with open(stale, "w") as f:
    f.write("left by a crash")
done = run(["export-pgn"] + F + ["1", "-o", link])
expect("output through a link writes its target, and the stale copy is gone",
       done.returncode == 0 and os.path.islink(link) and b"Qxf7#" in open(target, "rb").read()
       and not os.path.exists(stale), done)
before = open(target, "rb").read()


def small_files():
    resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


done = run(["export-pgn"] + F + ["--all", "-o", target], preexec_fn=small_files)
expect("a write that fails keeps the old file and says so",
       done.returncode == 2 and b"could not be written" in done.stderr and open(target, "rb").read() == before
       and sorted(os.listdir(outputs)) == ["fifo.pgn", "link.pgn", "target.pgn"], done)

# Text from files reaches no terminal as it is: a record file's piece line and a game title with
# escape sequences (ESC, the 8-bit CSI, OSC 52 ended by BEL), on standard output, standard error
# and in the PGN written. Each control becomes "?", and nothing else of the text changes.
hostile = os.path.join(work, "hostile")
os.mkdir(hostile)
escapes = b"\x1b[2J\x1b]52;c;aGk=\x07\xc2\x9b" b"31m\x9b" b"7m"
with open(os.path.join(hostile, "GIndex.dat"), "wb") as f:
    f.write(b"000Title" + escapes + b"\r\n" + b"".join(b"%03dUntitled game\r\n" % i for i in range(1, 60)))
record = open(os.path.join(args.fixtures, "record-worked-example.dat"), "rb").read()
with open(os.path.join(hostile, "RF000.dat"), "wb") as f:
    f.write(record.replace(b"Pawn\r\n", b"Pawn" + escapes + b"\r\n"))
H = ["--folder", hostile]
for label, arguments in (("check", ["check"] + H), ("export-pgn", ["export-pgn"] + H + ["0"]),
                         ("pgn-check", ["pgn-check", os.path.join(hostile, "exported.pgn")])):
    if label == "pgn-check":
        with open(os.path.join(hostile, "exported.pgn"), "wb") as f:
            f.write(b"[Event \"Title" + escapes + b"\"]\n\n1. e5 *\n")
    done = run(arguments)
    everything = done.stdout + done.stderr
    expect(f"{label} prints no control from a file",
           not any(c < 0x20 and c not in (0x0a, 0x0d) for c in everything) and b"\x9b" not in everything
           and b"\x1b" not in everything and b"\x07" not in everything, done)
    # The file's bytes are no UTF-8 (a lone 9B), so they are read as Latin-1: C2 is the letter
    # "\u00c2", kept, and 9B the 8-bit CSI, gone.
    expect(f"{label} shows each control as ?", b"?[2J?]52;c;aGk=?" in everything and b"?31m?7m" in everything, done)
done = run(["export-pgn"] + H + ["0"])
expect("an escape in the title and in a piece's name is filtered in the (Latin-1) PGN written",
       b'[Event "Title?[2J?]52;c;aGk=?\xc2?31m?7m"]' in done.stdout
       and b"Pawn?[2J?]52;c;aGk=?\xc2?31m?7m" in done.stdout, done)

# A record file of 500,000 records (the knights going out and back; 160,000 under the sanitizers,
# still past a review's 8 MB) is read as a stream: check counts it whole and export writes every
# move. Its memory is measured in the benchmarks.
long_game = os.path.join(work, "long")
os.mkdir(long_game)
shutil.copy(args.index, os.path.join(long_game, "GIndex.dat"))


def square_record(index, side, piece, picture):
    return b" %d \r\n%s\r\n %d \r\n %d \r\n%s\r\n" % (index, picture, 5 if (index // 8 + index % 8) % 2 == 0 else 10,
                                                           side, piece)


def board_index(name):
    return 63 - ("abcdefgh".index(name[0]) + 8 * (int(name[1]) - 1))


cycle = []
for a, b, side in (("g1", "f3", 2), ("g8", "f6", 1), ("f3", "g1", 2), ("f6", "g8", 1)):
    cycle.append(square_record(board_index(a), 0, b"Blank", b"BLUE.BMP") +
                 square_record(board_index(b), side, b"Knight", b"NWB.JPG" if side == 2 else b"NYB.JPG"))
with open(os.path.join(long_game, "RF001.dat"), "wb") as f:
    for _ in range(args.long_records // 4):
        f.write(b"".join(cycle))
done = run(["check", "--folder", long_game])
records = args.long_records
expect(f"check reads {records:,} records", done.returncode == 0 and
       b"RF001.dat: %d whole records, a legal chess game of %d moves" % (records, records) in done.stdout, done)
done = run(["export-pgn", "--folder", long_game, "1"])
expect(f"export writes all {records:,} moves", done.returncode == 0 and
       done.stdout.endswith(b"%d. Ng1 Ng8 *\n\n" % (records // 2)), done)
done = run(["review", "--folder", long_game, "1"])
expect("review refuses a game past its bound, saying so", done.returncode == 2 and
       b"a review takes record files of at most 8 MB" in done.stderr, done)
shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
