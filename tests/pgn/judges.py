#!/usr/bin/env python3
"""Imports every game of real PGN files with the real program's command line, exports them
again, and lets two PGN readers nobody here wrote judge what it wrote: pgn-extract (Debian) and
chess.js (npm, strict loading). Each must accept every game, with the same number of moves and
the same final position as our own board after playing the record file back."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

FAILURES = []


def fail(message):
    FAILURES.append(message)
    print("FAIL: " + message)


# A home of its own for every program run: the names an import keeps go there, not into the
# developer's folders.
HOME = tempfile.mkdtemp(prefix="knightquill-judges-home-")
ENV = dict(os.environ, HOME=HOME, XDG_DATA_HOME=os.path.join(HOME, "data"), XDG_CACHE_HOME=os.path.join(HOME, "cache"),
           XDG_CONFIG_HOME=os.path.join(HOME, "config"))


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV, **kw)


def game_count(program, folder, path):
    out = run([program, "import-pgn", "--folder", folder, "--slot", "0", "--game", "999999999", path])
    found = re.search(r"holds (\d+) games", out.stderr.decode(errors="replace"))
    if out.returncode != 2 or not found:
        fail(f"{path}: no game count ({out.stderr!r})")
        return 0
    return int(found.group(1))


def pgn_extract_games(pgn_extract, path, work):
    log = os.path.join(work, "pgn-extract.log")
    out = run([pgn_extract, "--plycount", "-F", "-l", log, path])
    with open(log, errors="replace") as f:
        log_text = f.read()
    games = []
    for block in re.split(r"\n\n(?=\[)", out.stdout.decode("latin-1").strip()):
        plies = re.search(r'\[PlyCount "(\d+)"\]', block)
        # A game without moves has no final-position comment: its position is its FEN tag's.
        fen = re.findall(r'\{ "([^"]+)" \}', block) or re.findall(r'\[FEN "([^"]+)"\]', block)
        movetext = block.split("\n\n", 1)[1] if "\n\n" in block else ""
        movetext = re.sub(r"\{[^}]*\}", " ", movetext)
        moves = [t for t in movetext.split() if not re.match(r"^(\d+\.+|\*|1-0|0-1|1/2-1/2)$", t)]
        games.append({"plies": int(plies.group(1)) if plies else -1, "fen": fen[-1] if fen else None,
                      "moves": moves})
    return games, log_text


def check_batch(args, folder, slots, labels, work):
    exported = os.path.join(work, "export.pgn")
    out = run([args.program, "export-pgn", "--folder", folder, "--all", "-o", exported])
    if out.returncode != 0:
        fail(f"export-pgn --all ended with {out.returncode}: {out.stderr.decode(errors='replace')}")
        return 0
    report = run([args.program, "check", "--folder", folder]).stdout.decode("utf-8")
    ours = {}
    for line in report.splitlines():
        m = re.match(r"RF(\d{3})\.dat: \d+ whole records, a legal chess game of (\d+) moves; played back: (\S+)"
                     r"(; opening: .+)?$", line)
        if m:
            ours[int(m.group(1))] = (int(m.group(2)), m.group(3))
        elif line.startswith("RF"):
            fail(f"check: {line}")
    extracted, log = pgn_extract_games(args.pgn_extract, exported, work)
    for line in log.splitlines():
        if re.search(r"warning|error|illegal|unknown|failed|inconsistent", line, re.I):
            fail(f"pgn-extract on {', '.join(labels[:1])}...: {line}")
    judged = [json.loads(line) for line in
              run(["node", os.path.join(args.node_dir, "judge.js"), exported], cwd=args.node_dir)
              .stdout.decode().splitlines()]
    if not (len(extracted) == len(judged) == len(slots)):
        fail(f"{labels[0]}...: {len(slots)} games exported, pgn-extract read {len(extracted)}, "
             f"chess.js {len(judged)}")
        return 0
    for slot, label, pe, js in zip(slots, labels, extracted, judged):
        moves, placement = ours.get(slot, (None, None))
        if "error" in js:
            fail(f"{label}: chess.js refused the export: {js['error']}")
            continue
        if not (moves == pe["plies"] == js["plies"]):
            fail(f"{label}: moves: ours {moves}, pgn-extract {pe['plies']}, chess.js {js['plies']}")
        if pe["fen"] is None or not (placement == pe["fen"].split()[0] == js["fen"].split()[0]):
            fail(f"{label}: final position: ours {placement}, pgn-extract {pe['fen']}, chess.js {js['fen']}")
        elif pe["fen"].split()[1:3] != js["fen"].split()[1:3]:
            fail(f"{label}: side or castling: pgn-extract {pe['fen']}, chess.js {js['fen']}")
    return len(slots)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--index", required=True, help="the default GIndex.dat")
    parser.add_argument("--node-dir", required=True)
    parser.add_argument("--pgn-extract", required=True)
    parser.add_argument("--every", type=int, default=1, help="take every n-th game of the large files")
    parser.add_argument("--large", action="append", default=[], help="a large file, sampled with --every")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    args.node_dir = os.path.abspath(args.node_dir)

    work = tempfile.mkdtemp(prefix="knightquill-pgn-")
    try:
        games = []
        probe = os.path.join(work, "probe")
        os.mkdir(probe)
        for path in args.files + args.large:
            if not os.path.isfile(path):
                fail(f"{path} is missing")
                continue
            step = args.every if path in args.large else 1
            games += [(path, k) for k in range(1, game_count(args.program, probe, path) + 1, step)]
        imported = refused = judged = 0
        for start in range(0, len(games), 60):
            folder = os.path.join(work, f"batch{start}")
            os.mkdir(folder)
            shutil.copy(args.index, os.path.join(folder, "GIndex.dat"))
            slots, labels = [], []
            for slot, (path, k) in enumerate(games[start:start + 60]):
                label = f"{os.path.basename(path)} game {k}"
                out = run([args.program, "import-pgn", "--folder", folder, "--slot", str(slot), "--game", str(k), path])
                message = out.stderr.decode(errors="replace").strip()
                if out.returncode == 0:
                    imported += 1
                    slots.append(slot)
                    labels.append(label)
                elif out.returncode == 2 and re.match(rf"Nothing was imported: game {k}, (move \d+\.(\.\.)? \S+: "
                                                      r"not a legal move here|the FEN tag holds no position)", message):
                    refused += 1  # said clearly, and nothing written
                    print(f"refused, as it should say: {label}: {message}")
                    if os.path.exists(os.path.join(folder, f"RF{slot:03d}.dat")):
                        fail(f"{label}: a refused import wrote its record file")
                else:
                    fail(f"{label}: import-pgn ended with {out.returncode}: {message}")
            if slots:
                judged += check_batch(args, folder, slots, labels, work)
        print(f"{len(games)} games read, {imported} imported, {refused} refused with a message, "
              f"{judged} exported and judged")
        if imported < len(games) * 0.9:
            fail("fewer than nine in ten games could be imported")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(HOME, ignore_errors=True)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
