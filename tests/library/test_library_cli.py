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
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import bounded  # noqa: E402

failures = []


BATCH = 10000  # games a transaction of an import holds (LibraryImport::batchGames)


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
    parser.add_argument("--games", type=int, default=20000)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="knightquill-library-")
    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"))
    env.pop("DISPLAY", None)

    def run(arguments, **extra):
        return bounded.run([args.program] + arguments, env=env, **extra)
    run.env = env

    games = args.games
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
    check("tree --json: moves sorted by games, each with its results; with the games that end there, the total",
          tree["moves"] and all(set(m) == tkeys for m in tree["moves"]) and
          [m["games"] for m in tree["moves"]] == sorted((m["games"] for m in tree["moves"]), reverse=True) and
          all(m["white"] + m["draws"] + m["black"] <= m["games"] for m in tree["moves"]) and
          sum(m["games"] for m in tree["moves"]) + tree.get("ended", {"games": 0})["games"] == tree["total"], tree)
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

    # Remove: a dry run removes nothing; a removal prints what it removed, keeps a copy of it
    # first (the same bytes an export of those games writes), and the copy brings them back.
    club = json.loads(run(["library", "find", "--event", "club", "--json", "--limit", "1"]).stdout)["total"]
    before = os.path.join(work, "club.pgn")
    run(["library", "export", "--event", "club", "-o", before])
    dry = run(["library", "remove", "--event", "club", "--dry-run"])
    after_dry = json.loads(run(["library", "stats", "--json"]).stdout)["games"]
    check("remove --dry-run prints what it would remove and removes nothing",
          dry.returncode == 0 and len(dry.stdout.decode().splitlines()) == club and after_dry == games and
          f"{club} games would be removed; nothing was removed." in dry.stderr.decode(), (dry.stderr, after_dry))
    done = run(["library", "remove", "--event", "club"])
    lines = done.stdout.decode().splitlines()
    left = json.loads(run(["library", "find", "--event", "club", "--json"]).stdout)["total"]
    check("remove prints each game removed, and they are gone",
          done.returncode == 0 and club > 0 and len(lines) == club and left == 0 and
          f"{club} games removed." in done.stderr.decode(), (club, len(lines), left))
    copies = [name for name in os.listdir(os.path.dirname(default)) if name.startswith("removed-")]
    copy = os.path.join(os.path.dirname(default), copies[0]) if len(copies) == 1 else ""
    check("the removal's copy is named in its message and holds exactly the games removed, byte for byte",
          copy != "" and copy.encode() in done.stderr and open(copy, "rb").read() == open(before, "rb").read(),
          (copies, done.stderr[-300:]))
    again = run(["library", "import", copy or corpus])
    check("importing the copy brings back what was removed",
          f"{club} games imported, 0 already there" in again.stderr.decode(), again.stderr[-200:])
    again = run(["library", "import", corpus])
    check("and nothing is missing after it", f"0 games imported, {games} already there" in again.stderr.decode(),
          again.stderr[-200:])

    # The write-ahead log stays the size of a batch or so while an import runs (a statement left
    # open once kept it from being checkpointed, and it grew without bound), and is given back at
    # the end.
    walled = os.path.join(work, "bounded.sqlite")
    process = subprocess.Popen([args.program, "library", "import", "--library", walled, corpus],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    largest = 0
    while process.poll() is None:
        try:
            largest = max(largest, os.path.getsize(walled + "-wal"))
        except OSError:
            pass
        time.sleep(0.02)
    check("the WAL stays bounded during an import and is given back after it",
          process.returncode == 0 and 0 < largest < 32 << 20 and
          (not os.path.exists(walled + "-wal") or os.path.getsize(walled + "-wal") == 0), largest)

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
              stats.returncode == 0 and (held % BATCH == 0 or held == games), stats.stderr)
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
    results = [bounded.communicate(p) + (p.returncode,) for p in processes]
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
    _, err = bounded.communicate(process)
    check("a held lock: the import waits, says so, then finishes", process.returncode == 0 and
          b"is in use by another Knightquill; waiting for it." in err, err[-300:])

    # A full disk (a file-size limit, as a small file system gives): the import stops with a
    # message, and the library still opens with its whole batches.
    full = os.path.join(work, "full.sqlite")

    # The signal a file-size limit sends is left as a shell leaves it (it would kill the import
    # without a word): the program itself must set it aside and say the limit.
    def small_disk():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
    done = bounded.run([args.program, "library", "import", "--library", full, corpus], env=env, preexec_fn=small_disk)
    stats = run(["library", "stats", "--library", full, "--json"])
    held = json.loads(stats.stdout)["games"] if stats.returncode == 0 else -1
    check("a full disk (a file-size limit): status 2, the limit said, the library opens with whole batches",
          done.returncode == 2 and b"a file-size limit of 1048576 bytes was reached" in done.stderr and
          held >= 0 and held % BATCH == 0 and held < games, (done.returncode, done.stderr[-300:], held))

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
    done = bounded.run(other + [args.program, "library", "import", "--library", readonly, more], env=as_reader)
    found = bounded.run(other + [args.program, "library", "find", "--library", readonly, "--json"], env=as_reader)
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

    filters_and_bounds(run, work, default, games)
    names_dates_and_junk(run, work)
    schema_made_once(run, args, work)
    older_brought_up(run, args.program, work, default, games)

    print(f"{len(failures)} failed")
    return 1 if failures else 0


def filters_and_bounds(run, work, default, games):
    """An empty or blank filter is a usage error in every command (a script's unset variable
    must not match every game), and so is a value past its bound; the library is untouched."""
    with open(default, "rb") as f:
        before = f.read()
    out = os.path.join(work, "none.pgn")
    rows = [
        (["remove", "--moves", ""], "--moves was given an empty value"),
        (["remove", "--moves", "   "], "--moves was given an empty value"),
        (["remove", "--player", ""], "--player was given an empty value"),
        (["remove", "--fen", ""], "--fen was given an empty value"),
        (["remove", "--eco", " "], "--eco was given an empty value"),
        (["find", "--event", ""], "--event was given an empty value"),
        (["find", "--from", ""], "--from was given an empty value"),
        (["tree", "--to", ""], "--to was given an empty value"),
        (["tree", "--min-elo", ""], "--min-elo was given an empty value"),
        (["export", "--result", "", "-o", out], "--result was given an empty value"),
        (["find", "--player", "a" * 50000], "--player takes at most 200 characters (50000 were given)"),
        (["remove", "--event", "x" * 201], "--event takes at most 200 characters"),
        (["find", "--moves", "e4 " * 2000], "--moves takes at most 4000 characters"),
    ]
    for arguments, message in rows:
        done = run(["library"] + arguments)
        label = " ".join(a if len(a) < 20 else a[:8] + "…" for a in arguments)
        check(f"library {label!r}: a usage error", done.returncode == 1 and message.encode() in done.stderr,
              (done.returncode, done.stderr[:300]))
    with open(default, "rb") as f:
        check("the library is untouched by every one of them, and no copy was written",
              f.read() == before and not os.path.exists(out) and
              json.loads(run(["library", "stats", "--json"]).stdout)["games"] == games)
    done = run(["library", "--help"])
    check("library --help: the overview, status 0", done.returncode == 0 and b"remove" in done.stdout and
          not done.stderr, (done.returncode, done.stderr))


def names_dates_and_junk(run, work):
    """Names are found in any case of any script; tag values are trimmed; what is no game is
    refused with its line; annotations past their bound are said, not dropped in silence."""
    lib = os.path.join(work, "names.sqlite")
    names = os.path.join(work, "names.pgn")
    with open(names, "w", encoding="utf-8") as f:
        for n, (white, black, date) in enumerate([("Müller, Hans", "ŁUKASZ, Jan", " 2007.??.??"),
                                                  ("MÜLLER, Eva", "Öztürk, Ali", "1999.01.01"),
                                                  ("Иванов, Пётр", "łukasz, Ola", "1826.05.02 ")]):
            f.write(f'[Event "E{n}"]\n[White "{white}"]\n[Black "{black}"]\n[Date "{date}"]\n'
                    f'[Result "1-0"]\n\n1. e4 e5 1-0\n\n')
    run(["library", "import", "--library", lib, names])
    for query, count in (("müller", 2), ("MÜLLER", 2), ("Müller", 2), ("łukasz", 2), ("ŁUKASZ", 2),
                         ("öztürk", 1), ("ÖZTÜRK", 1), ("иванов", 1), ("ИВАНОВ", 1), ("пётр", 1)):
        found = json.loads(run(["library", "find", "--library", lib, "--player", query, "--json"]).stdout)
        tree = json.loads(run(["library", "tree", "--library", lib, "--player", query, "--json"]).stdout)
        check(f"--player {query}: {count} games in find and tree", found["total"] == count == tree["total"],
              (found["total"], tree["total"]))
    dates = [g["date"] for g in json.loads(run(["library", "find", "--library", lib, "--json"]).stdout)["games"]]
    check("tag values are trimmed: the dates sort as written", sorted(dates) == ["1826.05.02", "1999.01.01",
                                                                               "2007.??.??"], dates)

    # A tag section that is no text, a game of nothing, a megabyte of random bytes.
    junk = os.path.join(work, "junk.pgn")
    with open(junk, "wb") as f:
        f.write(b'[Event "Bin\x01\x02ary"]\n[White "A"]\n\n1. e4 *\n\n[Event "Nothing"]\n[White "B"]\n\n')
    done = run(["library", "import", "--library", lib, junk])
    err = done.stderr.decode(errors="replace")
    check("tags that are no text, and a game of neither moves nor a result, are refused with their lines",
          done.returncode == 2 and "game 1 (line 1) left out: its tags are not text" in err and
          "game 2 (line 6) left out: it has neither moves nor a result" in err and "0 games imported" in err, err)
    noise = os.path.join(work, "noise.pgn")
    with open(noise, "wb") as f:
        f.write(random.Random(18).randbytes(1 << 20))
    done = run(["library", "import", "--library", lib, noise])
    stats = json.loads(run(["library", "stats", "--library", lib, "--json"]).stdout)
    check("a megabyte of random bytes: nothing stored, status 2", done.returncode == 2 and stats["games"] == 3 and
          b"0 games imported" in done.stderr, (done.returncode, done.stderr[-300:], stats["games"]))

    # Comments past the bound of a game's annotations: the game is kept, and what was not is said.
    long_notes = os.path.join(work, "notes.pgn")
    with open(long_notes, "w") as f:
        f.write('[Event "Long notes"]\n[White "N"]\n[Black "M"]\n[Result "1-0"]\n\n'
                f'1. e4 {{{"a" * 600000}}} e5 {{{"b" * 600000}}} 1-0\n\n'
                '[Event "Short notes"]\n[White "N"]\n[Black "M"]\n[Result "0-1"]\n\n1. d4 {fine} d5 0-1\n\n')
    done = run(["library", "import", "--library", lib, long_notes])
    err = done.stderr.decode()
    check("annotations past 1 MiB: said for the game and in the count, the game and the other kept",
          done.returncode == 0 and "notes.pgn: game 1 (line 1) imported without its comments and variations" in err
          and "2 games imported, 0 already there, 0 left out, 1 kept without their comments and variations" in err,
          err[-400:])


def older_brought_up(run, program, work, default, games):
    """A library of the schema before this one is brought up when first opened, its progress
    said; killed while that runs, it is left as it was or brought up whole, and the next start
    finishes the job. Either way every game is there and a late position finds what it did."""
    older = os.path.join(work, "older.sqlite")
    with sqlite3.connect(default) as db:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        deep = db.execute("SELECT count(*) FROM reach").fetchone()[0]
    shutil.copyfile(default, older)
    with sqlite3.connect(older) as db:
        db.execute("PRAGMA user_version = 5")
    # A position past the indexed plies: the 30th of the corpus's first long game.
    with open(os.path.join(work, "corpus.pgn"), encoding="latin-1") as f:
        sans = [[t for t in text.split() if not t[0].isdigit() and t != "*"]
                for text in f.read(2_000_000).split("\n\n")[1::2]]
    line = " ".join(next(moves for moves in sans if len(moves) > 40)[:30])
    wanted = json.loads(run(["library", "find", "--moves", line, "--json"]).stdout)["total"]
    process = subprocess.Popen([program, "library", "stats", "--library", older, "--json"], env=run.env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = process.stderr.readline()
    process.kill()
    bounded.communicate(process)
    with sqlite3.connect(older) as db:
        version = db.execute("PRAGMA user_version").fetchone()[0]
        rows = db.execute("SELECT count(*) FROM reach").fetchone()[0]
    check("killed while brought up: left as it was or brought up whole",
          b"up to this version's layout: 0 of " in first and (version == 5 or (version == 7 and rows == deep)),
          (first, version, rows, deep))
    done = run(["library", "stats", "--library", older, "--json"])
    said = done.stderr.decode()
    whole = version == 7 or (f": 0 of {deep} games." in said and f": {deep} of {deep} games." in said)
    with sqlite3.connect(older) as db:
        rows = db.execute("SELECT count(*) FROM reach").fetchone()[0]
    found = json.loads(run(["library", "find", "--library", older, "--moves", line, "--json"]).stdout)["total"]
    check("the next start brings it up, said from the first game to the last; every game is there, and a "
          "position past the indexed plies finds what it found before",
          done.returncode == 0 and whole and json.loads(done.stdout)["games"] == games and rows == deep and
          found == wanted > 0, (said[-300:], rows, deep, found, wanted))


def schema_made_once(run, args, work):
    """Two imports into a library that does not exist yet: both finish with every game, over
    many trials; and a schema number no release wrote is damage, not a newer program."""
    parts = [os.path.join(work, f"part{i}.pgn") for i in (1, 2)]
    for i, part in enumerate(parts):
        subprocess.run([args.corpus, args.eco, "150", str(300 + i), part, "40"], check=True)
    lost = []
    for trial in range(12):
        new = os.path.join(work, f"new{trial}.sqlite")
        processes = [subprocess.Popen([args.program, "library", "import", "--library", new, part],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=run.env) for part in parts]
        said = [bounded.communicate(p)[1] for p in processes]
        total = json.loads(run(["library", "stats", "--library", new, "--json"]).stdout or b'{"games": -1}')["games"]
        if any(p.returncode != 0 for p in processes) or total != 300:
            lost.append((trial, total, [s[-200:] for s in said]))
    check("two imports into a new library at once: both finish with every game, 12 trials", not lost, lost[:2])

    made = os.path.join(work, "new0.sqlite")
    for version, message in ((0x36E1E9EE, b"is damaged: its schema number 920775150 is none Knightquill ever wrote"),
                             (9, b"was made by a newer Knightquill (its schema is 9")):
        changed = os.path.join(work, f"schema{version}.sqlite")
        with open(made, "rb") as f:
            data = bytearray(f.read())
        data[60:64] = version.to_bytes(4, "big")
        with open(changed, "wb") as f:
            f.write(data)
        done = run(["library", "stats", "--library", changed])
        with open(changed, "rb") as f:
            check(f"schema number {version}: said as it is, the file left as it was",
                  done.returncode == 2 and message in done.stderr and f.read() == data, done.stderr)


if __name__ == "__main__":
    sys.exit(main())
