#!/usr/bin/env python3
"""`knightquill library` as a player and a program use it: import with its count line, find and
tree as JSON, export that pgn-extract and chess.js read without a word, stats, remove; and the
faults: kill -9 at random moments of an import (the library opens with whole batches and a new
import finishes the job), two imports at once, a lock held by another program, a full disk, files
that are no library, and usage errors."""

import argparse
import json
import os
import random
import resource
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

failures = []


def check(label, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(label)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--eco", required=True)
    parser.add_argument("--node-dir", required=True)
    parser.add_argument("--pgn-extract", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="knightquill-library-")
    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"))
    env.pop("DISPLAY", None)

    def run(arguments, **extra):
        return subprocess.run([args.program] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                              timeout=300, **extra)

    games = 20000
    corpus = os.path.join(work, "corpus.pgn")
    subprocess.run([args.corpus, args.eco, str(games), "42", corpus, "400"], check=True)
    halves = [os.path.join(work, f"half{i}.pgn") for i in (1, 2)]
    for i, half in enumerate(halves):
        subprocess.run([args.corpus, args.eco, "3000", str(100 + i), half, "400"], check=True)

    # The default library, in the player's data folder.
    done = run(["library", "import", corpus])
    default = os.path.join(home, "data", "knightquill", "library", "library.sqlite")
    check("import into the default library: the count line", done.returncode == 0 and os.path.exists(default) and
          done.stderr.decode().strip().splitlines()[-1].startswith(f"{games} games imported, 0 already there, 0 left out"),
          done.stderr[-300:])
    check("the data folder is the player's alone", oct(os.stat(os.path.dirname(default)).st_mode & 0o777) == "0o700")
    check("the data folder holds the library in a folder of its own, no file beside the program's",
          sorted(os.listdir(os.path.join(home, "data", "knightquill"))) == ["library"], os.listdir(os.path.join(home, "data", "knightquill")))

    stats = json.loads(run(["library", "stats", "--json"]).stdout)
    check("stats: every game, and its size", stats["games"] == games and stats["bytes"] > 0, stats)

    found = json.loads(run(["library", "find", "--player", "ka", "--colour", "black", "--limit", "5", "--json"]).stdout)
    keys = {"id", "white", "black", "whiteElo", "blackElo", "result", "date", "event", "eco", "plies", "next"}
    check("find --json: a total and a page of games with their fields",
          found["total"] > 5 and len(found["games"]) == 5 and all(set(g) == keys for g in found["games"]) and
          all("ka" in g["black"].lower() for g in found["games"]), found)
    through = json.loads(run(["library", "find", "--moves", "e4 c5", "--limit", "3", "--json"]).stdout)
    check("find by moves: each game's next move", through["total"] > 0 and all(g["next"] for g in through["games"]),
          through)
    tree = json.loads(run(["library", "tree", "--moves", "e4", "--json"]).stdout)
    tkeys = {"san", "uci", "games", "white", "draws", "black", "averageElo", "lastDate"}
    check("tree --json: moves sorted by games, each with its results",
          tree["moves"] and all(set(m) == tkeys for m in tree["moves"]) and
          [m["games"] for m in tree["moves"]] == sorted((m["games"] for m in tree["moves"]), reverse=True) and
          all(m["white"] + m["draws"] + m["black"] <= m["games"] for m in tree["moves"]) and
          sum(m["games"] for m in tree["moves"]) <= tree["total"], tree)
    mine = json.loads(run(["library", "tree", "--player", "ka", "--colour", "black", "--json"]).stdout)
    check("a player's own tree as Black is a part of the whole", 0 < mine["total"] < games, mine["total"])

    # Export: judged by two readers nobody here wrote.
    out = os.path.join(work, "sicilian.pgn")
    done = run(["library", "export", "--eco", "B20-B99", "-o", out])
    count = json.loads(run(["library", "find", "--eco", "B20-B99", "--json", "--limit", "1"]).stdout)["total"]
    log = os.path.join(work, "extract.log")
    extracted = subprocess.run([args.pgn_extract, "-l", log, out], stdout=subprocess.PIPE, text=True)
    said = open(log).read().strip()
    # Its log names each game it read (players, event, date) and counts them; a complaint names a
    # line, a move or a problem.
    complaints = [line for line in said.splitlines() if any(word in line for word in (
        "Line ", "line ", "ailed", "llegal", "issing", "nknown", "rror", "arning", "nconsistent"))]
    check("export: pgn-extract reads every game without a word", done.returncode == 0 and count > 0 and
          f"{count} games matched out of {count}." in said and not complaints, complaints[:5] or said[-400:])
    js = subprocess.run(["node", os.path.join(args.node_dir, "judge.js"), out], stdout=subprocess.PIPE, text=True,
                        cwd=args.node_dir).stdout.split("\n")
    read = [json.loads(line) for line in js if line.strip()]
    check("export: chess.js reads every game", len(read) == count and not any("error" in g for g in read),
          [g for g in read if "error" in g][:3])
    text = open(out, encoding="latin-1").read()
    check("export keeps every tag", text.count("[TimeControl ") > 0 and text.count("[WhiteElo ") > 0)

    # Remove: what was removed is printed, and it is gone.
    club = json.loads(run(["library", "find", "--event", "club", "--json", "--limit", "1"]).stdout)["total"]
    done = run(["library", "remove", "--event", "club"])
    lines = done.stdout.decode().splitlines()
    left = json.loads(run(["library", "find", "--event", "club", "--json"]).stdout)["total"]
    check("remove prints each game removed, and they are gone",
          done.returncode == 0 and club > 0 and len(lines) == club and left == 0 and
          f"{club} games removed." in done.stderr.decode(), (club, len(lines), left))
    again = run(["library", "import", corpus])
    check("importing again brings back only what was removed",
          f"{club} games imported, {games - club} already there" in again.stderr.decode(), again.stderr[-200:])

    # The write-ahead log stays the size of a batch or so while an import runs (a statement left
    # open once kept it from being checkpointed, and it grew without bound), and is given back at
    # the end.
    bounded = os.path.join(work, "bounded.sqlite")
    process = subprocess.Popen([args.program, "library", "import", "--library", bounded, corpus],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    largest = 0
    while process.poll() is None:
        try:
            largest = max(largest, os.path.getsize(bounded + "-wal"))
        except OSError:
            pass
        time.sleep(0.02)
    check("the WAL stays bounded during an import and is given back after it",
          process.returncode == 0 and 0 < largest < 32 << 20 and
          (not os.path.exists(bounded + "-wal") or os.path.getsize(bounded + "-wal") == 0), largest)

    # Kill -9 at random moments: each time the library opens, holds whole batches, and a last
    # import finishes the job.
    killed = os.path.join(work, "killed.sqlite")
    rng = random.Random(5)
    for attempt in range(5):
        process = subprocess.Popen([args.program, "library", "import", "--library", killed, corpus],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        time.sleep(rng.uniform(0.05, 1.2))
        process.send_signal(signal.SIGKILL)
        process.wait()
        if not os.path.exists(killed):
            continue
        stats = run(["library", "stats", "--library", killed, "--json"])
        held = json.loads(stats.stdout)["games"] if stats.returncode == 0 else -1
        check(f"kill -9 #{attempt + 1}: the library opens with whole batches ({held} games)",
              stats.returncode == 0 and held % 2000 == 0, stats.stderr)
    done = run(["library", "import", "--library", killed, corpus])
    integrity = sqlite3.connect(killed).execute("PRAGMA integrity_check").fetchone()[0]
    check("after the kills, one more import finishes the job", done.returncode == 0 and integrity == "ok" and
          json.loads(run(["library", "stats", "--library", killed, "--json"]).stdout)["games"] == games,
          (done.stderr[-300:], integrity))

    # Two imports at once into one library: both finish, nothing lost or twice.
    both = os.path.join(work, "both.sqlite")
    run(["library", "import", "--library", both, halves[0]])
    processes = [subprocess.Popen([args.program, "library", "import", "--library", both, half],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env) for half in halves]
    results = [p.communicate(timeout=300) + (p.returncode,) for p in processes]
    total = json.loads(run(["library", "stats", "--library", both, "--json"]).stdout)["games"]
    check("two imports at once both finish, nothing lost or twice", all(r[2] == 0 for r in results) and total == 6000,
          (total, [r[1][-200:] for r in results]))

    # A lock another program holds: the import waits, says so, and finishes once it is let go.
    holder = sqlite3.connect(both, isolation_level=None)
    holder.execute("BEGIN EXCLUSIVE")
    process = subprocess.Popen([args.program, "library", "import", "--library", both, corpus],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    time.sleep(2.5)
    holder.execute("COMMIT")
    holder.close()
    _, err = process.communicate(timeout=300)
    check("a held lock: the import waits, says so, then finishes", process.returncode == 0 and
          b"is in use by another Knightquill; waiting for it." in err, err[-300:])

    # A full disk (a file-size limit, as a small file system gives): the import stops with a
    # message, and the library still opens with its whole batches.
    full = os.path.join(work, "full.sqlite")

    def small_disk():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
    done = subprocess.run([args.program, "library", "import", "--library", full, corpus], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, preexec_fn=small_disk, timeout=300)
    stats = run(["library", "stats", "--library", full, "--json"])
    held = json.loads(stats.stdout)["games"] if stats.returncode == 0 else -1
    check("a full disk: status 2 and a message, the library opens with whole batches",
          done.returncode == 2 and (b"disk" in done.stderr or b"could not be written" in done.stderr) and
          held >= 0 and held % 2000 == 0 and held < games, (done.returncode, done.stderr[-300:], held))

    # A library the player may only read: an import says it cannot be written and changes nothing;
    # a search still works. Run as another user when the tests run as root, whom no file mode stops.
    shared = tempfile.mkdtemp(prefix="knightquill-readonly-")
    os.chmod(shared, 0o755)
    readonly, small = os.path.join(shared, "library.sqlite"), os.path.join(shared, "small.pgn")
    subprocess.run([args.corpus, args.eco, "50", "9", small, "20"], check=True)
    os.chmod(small, 0o644)
    run(["library", "import", "--library", readonly, small])
    os.chmod(readonly, 0o444)
    with open(readonly, "rb") as f:
        before = f.read()
    other = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
    more = os.path.join(shared, "more.pgn")
    subprocess.run([args.corpus, args.eco, "50", "10", more, "20"], check=True)
    os.chmod(more, 0o644)
    as_reader = dict(env, HOME=shared)
    done = subprocess.run(other + [args.program, "library", "import", "--library", readonly, more],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=as_reader, timeout=60)
    found = subprocess.run(other + [args.program, "library", "find", "--library", readonly, "--json"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=as_reader, timeout=60)
    with open(readonly, "rb") as f:
        after = f.read()
    check("a read-only library: the import is refused with a message, the file unchanged, a search works",
          done.returncode == 2 and b"cannot be written" in done.stderr and before == after and
          found.returncode == 0 and json.loads(found.stdout)["total"] == 50, (done.stderr, found.stderr))

    # Files that are no library, and usage.
    notes = os.path.join(work, "notes.sqlite")
    sqlite3.connect(notes).execute("CREATE TABLE notes(text)")
    with open(notes, "rb") as f:
        before = f.read()
    text_file = os.path.join(work, "text.sqlite")
    with open(text_file, "w") as f:
        f.write("not a database\n" * 400)
    os.symlink(default, os.path.join(work, "link.sqlite"))
    rows = [
        (["library", "stats", "--library", notes], 2, b"another program"),
        (["library", "import", "--library", text_file, corpus], 2, b"not an SQLite database"),
        (["library", "find", "--library", os.path.join(work, "link.sqlite")], 2, b"symbolic link"),
        (["library", "find", "--library", os.path.join(work, "none.sqlite")], 2, b"does not exist"),
        (["library", "find", "--colour", "black"], 1, b"--colour"),
        (["library", "find", "--eco", "Z99"], 1, b"--eco"),
        (["library", "find", "--limit", "0"], 1, b"--limit"),
        (["library", "find", "--moves", "e4 e4"], 1, b"not a legal move"),
        (["library", "remove"], 1, b"at least one filter"),
        (["library", "import"], 1, b"Name at least one PGN file"),
        (["library", "frobnicate"], 1, b"Unknown library command"),
        (["library", "import", os.path.join(work, "missing.pgn")], 2, b"could not be read"),
    ]
    for arguments, status, message in rows:
        done = run(arguments)
        check(f"{' '.join(arguments[1:3])} …: exit {status}", done.returncode == status and message in done.stderr,
              (done.returncode, done.stderr[-300:]))
    with open(notes, "rb") as f:
        check("another program's database is left as it was", f.read() == before)

    # Text from a game reaches no terminal as a control.
    hostile = os.path.join(work, "hostile.pgn")
    with open(hostile, "wb") as f:
        f.write(b'[Event "E\x1b[2Jvil"]\n[White "Bad\x9b31mName"]\n[Black "X"]\n\n1. e4 *\n')
    lib = os.path.join(work, "hostile.sqlite")
    run(["library", "import", "--library", lib, hostile])
    shown = run(["library", "find", "--library", lib]).stdout + run(["library", "find", "--library", lib, "--json"]).stdout
    check("names from a game are filtered of controls", b"\x1b" not in shown and b"\x9b" not in shown and
          b"E?[2Jvil" in shown, shown)

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
