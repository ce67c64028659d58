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
It writes its process id to $FAKEUCI_PIDS (one line a process) so that tests can see it is gone."""

import os
import sys
import time

mode = sys.argv[1] if len(sys.argv) > 1 else os.path.basename(sys.argv[0]).split("fake-")[-1].split(".")[0]
if os.environ.get("FAKEUCI_PIDS"):
    with open(os.environ["FAKEUCI_PIDS"], "a") as pids:
        pids.write(f"{os.getpid()}\n")

fen = ""
searches = 0


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def score_of(fen):
    # Any fixed function of the position: the same position, the same score.
    return sum(map(ord, fen)) % 200 - 100


for raw in sys.stdin:
    words = raw.split()
    if not words:
        continue
    command = words[0]
    if command == "uci":
        if mode == "slowstart":
            time.sleep(30)
        say("id name Fake " + mode)
        say("id author Knightquill tests")
        say("option name Hash type spin default 16 min 1 max 1024")
        say("uciok")
    elif command == "isready":
        if mode != "noready":
            say("readyok")
    elif command == "position":
        fen = " ".join(words[2:8]) if len(words) > 2 and words[1] == "fen" else "startpos"
    elif command == "go":
        searches += 1
        if mode == "hang":
            continue
        if mode == "crash" and searches == 2:
            say("info depth 1 score cp 5 pv e2e4")
            os._exit(3)
        cp = score_of(fen)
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
        else:
            line = "d2d4 d7d5" if " w " in fen + " " else "g8f6 b1c3"
            say("info depth 5 seldepth 7 multipv 1 score cp %d nodes 1000 nps 1 pv %s" % (cp, line))
        say("bestmove e2e4")
    elif command == "stop":
        pass
    elif command == "quit":
        break
