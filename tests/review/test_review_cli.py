#!/usr/bin/env python3
"""`knightquill review` on the real Stockfish and on a scripted engine: the marks of short games
with known outcomes, the annotated PGN judged by chess.js and pgn-extract, the same bytes on every
run whatever the number of processes, the kept reviews, the graph, the exit statuses, and no
engine left running, also after the program is killed."""

import argparse
import json
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import bounded  # noqa: E402

GAMES = {
    # 3... Nf6?? lets 4. Qxf7# mate: a blunder, and the game ends in mate.
    "scholar": "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0",
    # 4. Qg4?? leaves the queen to the knight.
    "hanging": "1. d4 d5 2. Bf4 Nf6 3. e3 e6 4. Qg4 Nxg4 0-1",
    # The Ruy Lopez's main line: nothing to mark.
    "quiet": "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 *",
}
NODES = "30000"

failures = []


def check(label, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(label)


def started_and_alive(pids):
    """The processes the fake engines wrote down, and those of them still running after a
    bounded wait (a zombie has ended)."""
    started = [int(line) for line in open(pids).read().split()] if os.path.exists(pids) else []
    deadline = time.monotonic() + 5
    alive = started
    while alive and time.monotonic() < deadline:
        alive = [pid for pid in started if os.path.exists(f"/proc/{pid}") and
                 open(f"/proc/{pid}/stat").read().split(")")[-1].split()[0] != "Z"]
        time.sleep(0.05)
    return started, alive


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--index", required=True)
    parser.add_argument("--fake", required=True)
    parser.add_argument("--moves", required=True)
    parser.add_argument("--node-dir", required=True)
    parser.add_argument("--pgn-extract", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="knightquill-review-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               FAKEUCI_PIDS=os.path.join(work, "pids"))
    folder = os.path.join(work, "folder")
    os.makedirs(folder)
    with open(args.index, "rb") as source, open(os.path.join(folder, "GIndex.dat"), "wb") as index:
        index.write(source.read())

    def run(arguments, cache=None, **extra):
        run_env = dict(env, XDG_CACHE_HOME=cache or os.path.join(work, "cache-%d" % time.monotonic_ns()))
        return bounded.run([args.program] + arguments, env=run_env, **extra)

    def fake(mode):
        path = os.path.join(work, "fake-" + mode)
        with open(path, "w") as script:
            script.write(f"#!/bin/sh\nFAKEUCI_MOVES='{args.moves}' exec python3 '{args.fake}' {mode}\n")
        os.chmod(path, 0o755)
        return path

    for slot, (name, moves) in enumerate(GAMES.items()):
        pgn = os.path.join(work, name + ".pgn")
        with open(pgn, "w") as f:
            f.write(f'[Event "{name}"]\n\n{moves}\n')
        done = run(["import-pgn", "--folder", folder, "--slot", str(slot), pgn])
        check(f"import {name}", done.returncode == 0, done.stderr)

    outputs = {}
    for slot, name in enumerate(GAMES):
        out = os.path.join(work, name + "-reviewed.pgn")
        done = run(["review", "--folder", folder, "--nodes", NODES, "--jobs", "2", "-o", out, str(slot)])
        check(f"review {name}: exit 0", done.returncode == 0, done.stderr.decode(errors="replace"))
        outputs[name] = open(out, "rb").read() if os.path.exists(out) else b""
        text = outputs[name].decode("latin-1")
        check(f"review {name}: names the engine and the node limit",
              f'[Annotator "Stockfish' in text and f"{NODES} nodes a position" in text, text[:300])
        # Two independent readers read it whole, without a complaint.
        js = subprocess.run(["node", os.path.join(args.node_dir, "judge.js"), out], stdout=subprocess.PIPE,
                            text=True).stdout.strip()
        check(f"review {name}: chess.js reads every move", json.loads(js).get("plies") == len(
            [t for t in GAMES[name].split() if not t[0].isdigit() and t != "*"]), js)
        log = os.path.join(work, name + ".log")
        extracted = subprocess.run([args.pgn_extract, "-l", log, out], stdout=subprocess.PIPE, text=True)
        complaints = open(log).read().strip() if os.path.exists(log) else ""
        # Its log names the file and the game, and says it matched: a warning would add lines.
        check(f"review {name}: pgn-extract reads it without a word", extracted.returncode == 0 and
              "1 game matched out of 1." in complaints and len(complaints.splitlines()) <= 3, complaints)
        # Our own import reads it back to the same moves.
        back = run(["import-pgn", "--folder", folder, "--slot", str(10 + slot), out])
        check(f"review {name}: imported back", back.returncode == 0, back.stderr)

    # A review writes nothing to the program folder.
    before = {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}
    run(["review", "--folder", folder, "--nodes", "1000", "0"])
    after = {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}
    check("a review leaves the program folder as it was", before == after, sorted(set(after) ^ set(before)))

    scholar = outputs["scholar"].decode("latin-1")
    check("scholar's mate: 3... Nf6 is a blunder", "3... Nf6 $4" in scholar, scholar)
    check("scholar's mate: it ends in mate, with no evaluation after it", scholar.rstrip().endswith("4. Qxf7# 1-0"),
          scholar[-80:])
    hanging = outputs["hanging"].decode("latin-1")
    check("hanging queen: 4. Qg4 is a blunder with a better line", "4. Qg4 $4" in hanging and "(4." in hanging,
          hanging)
    quiet = outputs["quiet"].decode("latin-1")
    check("quiet game: no mark", not any(nag in quiet for nag in ("$2", "$4", "$6")), quiet)

    # The same bytes on every run, with one process or four.
    for jobs in ("1", "4"):
        done = run(["review", "--folder", folder, "--nodes", NODES, "--jobs", jobs, "0"])
        check(f"scholar's mate with {jobs} process(es): the same bytes", done.stdout == outputs["scholar"],
              done.stdout[-200:])

    # Kept reviews: a second run finds the first one without starting an engine; a damaged one
    # is redone.
    cache = os.path.join(work, "kept")
    pids = os.path.join(work, "pids")
    normal = fake("normal")
    first = run(["review", "--folder", folder, "--engine", normal, "1"], cache=cache)
    entries = [f for f in os.listdir(os.path.join(cache, "knightquill")) if f.endswith(".review")]
    check("a finished review is kept", first.returncode == 0 and len(entries) == 1 and os.path.exists(pids),
          entries)
    table = first.stderr.decode(errors="replace").splitlines()
    check("the review ends with each side's accuracy and counts on standard error",
          "accuracy  inaccuracies  mistakes  blunders" in table[-3] and table[-2].startswith("White")
          and table[-1].startswith("Yellow"), table[-3:])
    os.remove(pids)
    second = run(["review", "--folder", folder, "--engine", normal, "1"], cache=cache)
    check("a kept review gives the same bytes, with no engine started",
          second.returncode == 0 and second.stdout == first.stdout and not os.path.exists(pids), second.stderr)
    entry = os.path.join(cache, "knightquill", entries[0])
    with open(entry, "r+b") as f:
        f.truncate(40)
    third = run(["review", "--folder", folder, "--engine", normal, "1"], cache=cache)
    check("a damaged kept review is redone", third.stdout == first.stdout and os.path.exists(pids) and
          os.path.getsize(entry) > 40, third.stderr)

    # The graph.
    graph = os.path.join(work, "graph.png")
    done = run(["review", "--folder", folder, "--nodes", NODES, "--graph", graph, "0"])
    check("--graph writes a PNG", done.returncode == 0 and open(graph, "rb").read(8) == b"\x89PNG\r\n\x1a\n",
          done.stderr)

    # Statuses and messages.
    rows = [
        (["review", "--folder", folder, "--nodes", "0", "0"], 1, b"--nodes"),
        (["review", "--folder", folder, "--jobs", "9", "0"], 1, b"--jobs"),
        (["review", "--folder", folder], 1, b"Name one game"),
        (["review", "--folder", folder, "30"], 2, b"RF030.dat"),
        (["review", "--folder", folder, "--engine", "no-such-engine-knightquill", "0"], 2, b"apt install stockfish"),
        (["review", "--folder", folder, "--engine", fake("crash"), "--jobs", "1", "0"], 2, b"stopped unexpectedly"),
        (["review", "--folder", folder, "--engine", work, "0"], 2, b"is a folder, not a program"),
        (["review", "--folder", folder, "--engine", os.path.join(folder, "GIndex.dat"), "0"], 2,
         b"lacks the execute permission"),
        # Answers that cannot be true stop the review with status 2, naming the engine.
        (["review", "--folder", folder, "--engine", fake("illegal"), "--jobs", "1", "1"], 2,
         b"The chess engine Fake illegal gave the move \"e1e8\", which is not legal there in the position"),
        (["review", "--folder", folder, "--engine", fake("hugecp"), "--jobs", "1", "1"], 2,
         b"past the bound of 100000"),
        (["review", "--folder", folder, "--engine", fake("escape"), "--jobs", "1", "1"], 2,
         b"gave the move \"?[2J\""),
    ]
    for arguments, status, message in rows:
        done = run(arguments)
        check(f"{' '.join(arguments[3:])}: exit {status}", done.returncode == status and message in done.stderr,
              (done.returncode, done.stderr[-300:]))

    # Nothing of a review stopped by a lying engine is kept.
    lied = os.path.join(work, "lied")
    done = run(["review", "--folder", folder, "--engine", fake("mate0"), "--jobs", "1", "1"], cache=lied)
    check("a lying engine's review is not kept and writes nothing",
          done.returncode == 2 and done.stdout == b"" and b"\x1b" not in done.stderr
          and not [f for f in os.listdir(os.path.join(lied, "knightquill")) if f.endswith(".review")]
          if os.path.isdir(os.path.join(lied, "knightquill")) else done.returncode == 2, done.stderr[-300:])

    # An engine's name of 60,000 characters and an escape is cut and filtered in the PGN, which
    # the program's own pgn-check reads.
    done = run(["review", "--folder", folder, "--engine", fake("longname"), "1"])
    annotated = os.path.join(work, "longname.pgn")
    with open(annotated, "wb") as f:
        f.write(done.stdout)
    annotator = [line for line in done.stdout.split(b"\n") if line.startswith(b"[Annotator ")]
    again = bounded.run([args.program, "pgn-check", annotated], env=env)
    check("a long engine name is cut and filtered in [Annotator]",
          done.returncode == 0 and len(annotator) == 1 and len(annotator[0]) < 300 and b"\x1b" not in done.stdout
          and again.returncode == 0, (annotator[:1], again.stdout[-200:]))

    # A cache folder that is a link to a shared folder is not used: the review runs, nothing is
    # kept, the target's permissions stay, and standard error says why.
    linked = os.path.join(work, "linked-cache")
    shared = os.path.join(work, "shared")
    os.makedirs(linked)
    os.makedirs(shared)
    os.chmod(shared, 0o1777)
    os.symlink(shared, os.path.join(linked, "knightquill"))
    done = run(["review", "--folder", folder, "--engine", normal, "1"], cache=linked)
    check("a linked cache folder is not used, and that is said",
          done.returncode == 0 and done.stdout.startswith(b"[Event") and os.listdir(shared) == []
          and stat.S_IMODE(os.stat(shared).st_mode) == 0o1777 and b"symbolic link" in done.stderr, done.stderr[-300:])

    # An engine that starts a child ignoring SIGTERM: after the review, neither runs.
    if os.path.exists(pids):
        os.remove(pids)
    done = run(["review", "--folder", folder, "--engine", fake("fork"), "--jobs", "1", "1"])
    started, alive = started_and_alive(pids)
    check("an engine's child is ended with it", done.returncode == 0 and len(started) == 2 and not alive,
          (started, alive, done.stderr[-200:]))

    # A game of a PGN file reviewed as it is, with no slot and no program folder: --game chooses,
    # every tag is kept (the Annotator ours), the opening named where the game names none.
    opera_moves = ("1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 8. Nc3 c6 "
                   "9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 15. Bxd7+ Nxd7 "
                   "16. Qb8+ Nxb8 17. Rd8# 1-0")
    opera_tags = ('[Event "Paris"]\n[Site "Paris FRA"]\n[Date "1858.??.??"]\n[Round "?"]\n[White "Paul Morphy"]\n'
                  '[Black "Duke Karl / Count Isouard"]\n[Result "1-0"]\n[WhiteElo "2690"]\n[BlackElo "?"]\n'
                  '[PlyCount "33"]\n')
    three = os.path.join(work, "three.pgn")
    with open(three, "w") as f:
        f.write('[Event "First"]\n[Result "*"]\n\n1. e4 e5 *\n\n' + opera_tags + '[Annotator "Someone"]\n\n' +
                opera_moves + '\n\n[Event "Broken"]\n[Result "1-0"]\n\n1. e4 e5 2. Ke3 d5 1-0\n')
    done = run(["review", "--engine", normal, "--game", "2", three])
    text = done.stdout.decode("latin-1")
    check("a PGN file's game is reviewed with every tag kept", done.returncode == 0 and text.startswith(
        opera_tags + '[ECO "C41"]\n[Opening "Philidor\'s defence"]\n[Annotator "Fake normal, 200000 nodes a position"]\n\n'),
        (done.returncode, text[:600], done.stderr[-300:]))
    done = run(["review", "--nodes", "200000", "--game", "2", three])
    text = done.stdout.decode("latin-1")
    table = done.stderr.decode(errors="replace").splitlines()
    check("Stockfish: the Opera game's 15... Nxd7 is a blunder, said as lichess says it",
          "15... Nxd7 $4 { [%eval #2] Blunder. Qxd7 was best. }" in " ".join(text.split()) and
          table[-1].startswith("Yellow") and table[-1].split()[-1] == "1", (text[-900:], table[-3:]))
    done = run(["review", "--engine", normal, "--game", "3", three])
    text = done.stdout.decode("latin-1")
    check("a PGN game with an illegal move: the moves before it reviewed, no result, status 2",
          done.returncode == 2 and b"move 2. Ke3" in done.stderr and b"The moves before it are reviewed" in done.stderr
          and '[Result "*"]' in text and text.rstrip().endswith("*") and "1... e5" in text, (done.stderr, text))
    for arguments, status, message in [
            (["review", "--engine", normal, "--game", "4", three], 2, b"holds 3 games; there is no game 4"),
            (["review", "--engine", normal, "--game", "0", three], 1, b"--game K"),
            (["review", "--folder", folder, "--game", "2", "0"], 1, b"chooses a game of a PGN file"),
            (["review", "--engine", normal, os.path.join(work, "missing.pgn")], 2, b"could not be read"),
            (["review", "--engine", normal, work], 2, b"could not be read")]:
        done = run(arguments)
        check(f"{' '.join(arguments[1:])}: exit {status}", done.returncode == status and message in done.stderr,
              (done.returncode, done.stderr[-300:]))

    # The names an import had are carried by the slot's export and review, kept in the data
    # folder by the record file's bytes; the record file and the index are as they always were
    # (an import whose data folder is refused writes the same bytes), and a game recorded further
    # loses them.
    done = run(["import-pgn", "--folder", folder, "--slot", "20", "--game", "2", three])
    check("import with names", done.returncode == 0, done.stderr)
    shared, linked = os.path.join(work, "shared-data"), os.path.join(work, "linked-data")
    os.makedirs(shared)
    os.makedirs(linked)
    os.symlink(shared, os.path.join(linked, "knightquill"))
    done = bounded.run([args.program, "import-pgn", "--folder", folder, "--slot", "21", "--game", "2", three],
                       env=dict(env, XDG_DATA_HOME=linked))
    check("a refused data folder: the game imported, the names not kept, and said",
          done.returncode == 0 and b"names were not kept" in done.stderr and os.listdir(shared) == [], done.stderr)
    record = lambda slot: open(os.path.join(folder, "RF%03d.dat" % slot), "rb").read()
    index = open(os.path.join(folder, "GIndex.dat"), "rb").read().split(b"\r\n")
    check("the record file and the title are the same bytes with or without kept names",
          record(20) == record(21) and index[20][3:] == index[21][3:] ==
          b"Paul Morphy - Duke Karl / Count Isouard, Paris, 1858", (index[20], index[21]))
    exported = run(["export-pgn", "--folder", folder, "20"]).stdout.decode("latin-1")
    check("the export carries the names", exported.startswith(
        '[Event "Paris"]\n[Site "Paris FRA"]\n[Date "1858.??.??"]\n[Round "?"]\n[White "Paul Morphy"]\n'
        '[Black "Duke Karl / Count Isouard"]\n[Result "1-0"]\n[WhiteElo "2690"]\n[ECO "C41"]\n'), exported[:400])
    reviewed = run(["review", "--folder", folder, "--engine", normal, "20"]).stdout.decode("latin-1")
    check("the review carries the names", '[White "Paul Morphy"]' in reviewed and '[WhiteElo "2690"]' in reviewed,
          reviewed[:400])
    without = run(["export-pgn", "--folder", folder, "21"]).stdout.decode("latin-1")
    check("the same bytes, imported with no names kept, export the names too (the key is the bytes)",
          '[White "Paul Morphy"]' in without, without[:300])
    one = os.path.join(work, "one.pgn")
    with open(one, "w") as f:
        f.write('[Event "One"]\n\n1. e4 *\n')
    run(["import-pgn", "--folder", folder, "--slot", "22", one])
    with open(os.path.join(folder, "RF020.dat"), "ab") as f:
        f.write(record(22))
    further = run(["export-pgn", "--folder", folder, "20"]).stdout.decode("latin-1")
    check("recorded further, the game loses its names", '[White "?"]' in further and '[Event "' in further,
          further[:300])

    # Killed in the middle of a review, the program takes its engines with it.
    if os.path.exists(pids):
        os.remove(pids)
    process = subprocess.Popen([args.program, "review", "--folder", folder, "--engine", fake("hang"), "0"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(env, XDG_CACHE_HOME=os.path.join(work, "cache-kill")))
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not (os.path.exists(pids) and open(pids).read().count("\n") >= 1):
        time.sleep(0.05)
    time.sleep(0.3)
    process.send_signal(signal.SIGKILL)
    process.wait()
    engines, alive = started_and_alive(pids)
    check("after kill -9 no engine runs", engines and not alive, (engines, alive))

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
