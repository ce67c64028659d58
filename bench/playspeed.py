#!/usr/bin/env python3
"""A game against the engine's figures (bench_playengine, offscreen): the engine's bestmove to its
move painted against a player's drop to its paint, the longest event-loop stall with the clocks
running against the idle window, and the processor share of the program and its engine while the
player thinks against the idle window. The game is played against the scripted engine of the
tests (tests/review/fakeuci.py), which answers at once; the share while the player thinks is
measured against Stockfish when it is installed.
Usage: bench/playspeed.py <build folder>"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def figures(build):
    with tempfile.TemporaryDirectory() as home:
        engine = os.path.join(home, "fake-normal")
        with open(engine, "w") as f:
            f.write(f"#!/bin/sh\nFAKEUCI_MOVES='{os.path.join(build, 'bench', 'bench_legalmoves')}' "
                    f"exec python3 '{os.path.join(ROOT, 'tests', 'review', 'fakeuci.py')}' normal\n")
        os.chmod(engine, 0o700)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   PATH=os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/games")
        out = subprocess.run([os.path.join(build, "bench", "bench_playengine"), engine], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True).stdout
        return json.loads(out.strip().splitlines()[-1])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-bench"))
    f = figures(build)
    ratio = lambda a, b: a / b if b else float("nan")
    rows = [
        ("Engine's bestmove to its move painted (ms)", f["engine_move_to_screen_ms"], "player's drop to paint",
         f["drop_to_screen_ms"], "<= 20 ms", f["engine_move_to_screen_ms"] <= 20),
        ("Longest event-loop stall, clocks running (ms)", f["game_longest_stall_ms"], "idle window",
         f["idle_longest_stall_ms"], "<= 16 ms", f["game_longest_stall_ms"] <= 16),
        ("Processor share while the player thinks (%)", f["player_thinking_cpu_percent"], "idle window",
         f["idle_cpu_percent"], "<= 1 %", f["player_thinking_cpu_percent"] <= 1),
    ]
    print(f"{f['moves']} engine moves measured; the player thinks against {f['engine']}")
    print(f"| {'measure':46} | {'Knightquill':>11} | {'reference':22} | {'ref. value':>10} | {'ratio':>6} | aim |")
    print(f"|{'-' * 48}|{'-' * 13}|{'-' * 24}|{'-' * 12}|{'-' * 8}|-----|")
    for name, value, ref_name, ref, aim, met in rows:
        print(f"| {name:46} | {value:11.2f} | {ref_name:22} | {ref:10.2f} | {ratio(value, ref):6.2f} | "
              f"{aim}: {'met' if met else 'NOT met'} |")


if __name__ == "__main__":
    main()
