#!/usr/bin/env python3
"""A scripted UCI engine for the tests: it plays the parts a real engine plays rarely. The mode,
the first argument or the name this script is called by (fake-<mode>), says which:
  normal     answers every command; a search gives a score made from the position
  multipv    sends its lines out of order (multipv 2 before 1) and a last line for multipv 2
  bounds     sends lowerbound and upperbound scores before the exact one
  garbage    mixes unknown lines, unknown tokens, an overlong line and bytes that are no text
  crash      dies in the middle of its second search
  hang       never answers "go"
  slowstart  takes 30 seconds to answer "uci"
  noready    never answers "isready"
  fork       starts a child that ignores SIGTERM and lives on, then plays as normal
  none       says "bestmove (none)" where there are legal moves
  escape     says "bestmove <ESC>[2J zz99"
  illegal    says "bestmove e1e8", which no position of a game allows
  hugecp     gives "score cp 999999999999"
  mate0      gives "score mate 0" where the side to move is not mated
  longname   names itself with 60,000 characters and an escape sequence
  table      answers from $FAKEUCI_TABLE (JSON: the first four fields of a FEN to its lines, each
             [score, pv], best first, all sent whatever MultiPV asks) and gives "score cp 0" and
             the first legal move anywhere else, so that only the positions of the table stand out
A game against it: "position fen F moves m1 m2 ..." is understood; it offers UCI_LimitStrength,
UCI_Elo and Skill Level (mode "noelo": Skill Level alone); with $FAKEUCI_SCRIPT (moves, blank
between) it plays the next scripted move whenever that one is legal; it writes every line it
reads to $FAKEUCI_LOG when that is set.
Its best moves are legal (the first move of its line when that one is, else the first legal
move), found by the program in $FAKEUCI_MOVES, a FEN a line in, the legal moves a line out.
It writes its process id to $FAKEUCI_PIDS (one line a process) so that tests can see it is gone;
a child it starts writes its own there too."""

import os
import signal
import subprocess
import sys
import time

mode = sys.argv[1] if len(sys.argv) > 1 else os.path.basename(sys.argv[0]).split("fake-")[-1].split(".")[0]
if os.environ.get("FAKEUCI_PIDS"):
    with open(os.environ["FAKEUCI_PIDS"], "a") as pids:
        pids.write(f"{os.getpid()}\n")

fen = ""
searches = 0
table = {}
if os.environ.get("FAKEUCI_TABLE"):
    import json
    with open(os.environ["FAKEUCI_TABLE"]) as f:
        table = json.load(f)
played = []  # the moves of "position ... moves"
script = os.environ.get("FAKEUCI_SCRIPT", "").split()
log = open(os.environ["FAKEUCI_LOG"], "a") if os.environ.get("FAKEUCI_LOG") else None
legal_moves = subprocess.Popen([os.environ["FAKEUCI_MOVES"]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True) if os.environ.get("FAKEUCI_MOVES") else None


def legal(fen):
    if legal_moves is None or fen == "startpos":
        return ["e2e4"]
    if played:
        fen = fen + " moves " + " ".join(played)
    legal_moves.stdin.write(fen + "\n")
    legal_moves.stdin.flush()
    return legal_moves.stdout.readline().split()


def start_child():
    # A child that outlives its parent unless its whole process group is ended.
    if os.fork() == 0:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        if os.environ.get("FAKEUCI_PIDS"):
            with open(os.environ["FAKEUCI_PIDS"], "a") as pids:
                pids.write(f"{os.getpid()}\n")
        os.closerange(0, 3)
        time.sleep(120)
        os._exit(0)


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def score_of(fen):
    # Any fixed function of the position: the same position, the same score.
    return sum(map(ord, fen)) % 200 - 100


for raw in sys.stdin:
    if log:
        log.write(raw)
        log.flush()
    words = raw.split()
    if not words:
        continue
    command = words[0]
    if command == "uci":
        if mode == "slowstart":
            time.sleep(30)
        if mode == "fork":
            start_child()
        if mode == "longname":
            say("id name Fake \x1b[2J" + "n" * 60000)
        else:
            say("id name Fake " + mode)
        say("id author Knightquill tests")
        say("option name Hash type spin default 16 min 1 max 1024")
        if mode != "noelo":
            say("option name UCI_LimitStrength type check default false")
            say("option name UCI_Elo type spin default 1350 min 1350 max 2850")
        say("option name Skill Level type spin default 20 min 0 max 20")
        say("uciok")
    elif command == "isready":
        if mode != "noready":
            say("readyok")
    elif command == "position":
        fen = " ".join(words[2:8]) if len(words) > 2 and words[1] == "fen" else "startpos"
        played = words[words.index("moves") + 1:] if "moves" in words else []
    elif command == "go":
        searches += 1
        if mode == "hang":
            continue
        if mode == "crash" and searches == 2:
            say("info depth 1 score cp 5 pv e2e4")
            os._exit(3)
        cp = score_of(fen + " ".join(played))
        white = (" w " in fen + " ") == (len(played) % 2 == 0)
        line = "d2d4 d7d5" if white else "g8f6 b1c3"
        if script:
            moves = legal(fen)
            if script[0] in moves:
                line = script.pop(0)
        if mode == "garbage":
            say("info string hello there")
            say("thinking very hard")
            say("info depth x score cp notanumber pv")
            say("info " + "z" * 200000)
            sys.stdout.buffer.write(b"\xff\xfe\x00garbage\n")
            sys.stdout.flush()
            say("info depth 3 unknowntoken 7 score cp %d nodes 10 pv e2e4" % cp)
        elif mode == "multipv":
            say("info depth 4 multipv 2 score cp %d pv e2e4" % (cp - 50))
            say("info depth 4 multipv 1 score cp %d pv d2d4" % cp)
            say("info depth 5 multipv 2 score cp %d pv c2c4" % (cp - 70))
        elif mode == "bounds":
            say("info depth 6 score cp %d lowerbound pv e2e4" % (cp + 300))
            say("info depth 6 score cp %d upperbound pv e2e4" % (cp - 300))
            say("info depth 6 score cp %d pv e2e4" % cp)
            say("info depth 7 score cp %d lowerbound pv e2e4" % (cp + 900))
        elif mode == "hugecp":
            say("info depth 5 score cp 999999999999 pv e2e4")
        elif mode == "mate0":
            say("info depth 5 score mate 0 pv e2e4")
        elif mode == "table":
            lines = table.get(" ".join(fen.split()[:4])) if not played else None
            moves = legal(fen)
            for number, (score, pv) in enumerate(lines or [["cp 0", moves[0] if moves else ""]], 1):
                say("info depth 9 multipv %d score %s pv %s" % (number, score, pv))
            say("bestmove " + ((lines[0][1].split()[0] if lines else moves[0]) if moves else "(none)"))
            continue
        else:
            say("info depth 5 seldepth 7 multipv 1 score cp %d nodes 1000 nps 1 pv %s" % (cp, line))
        moves = legal(fen)
        best = line.split()[0] if mode not in ("multipv", "bounds", "garbage") and line.split()[0] in moves \
            else (moves[0] if moves else "(none)")
        if mode == "none":
            best = "(none)"
        elif mode == "escape":
            best = "\x1b[2J zz99"
        elif mode == "illegal":
            best = "e1e8"
        say("bestmove " + best)
    elif command == "stop":
        pass
    elif command == "quit":
        break
