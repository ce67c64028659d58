#!/usr/bin/env python3
"""The floors check passes on the sources as they are, and fails, naming the line, on each way of
breaking the floors: an upward include, one across a floor (a panel into the board window or into
another panel), Qt in the rules of chess, a folder on no floor, a source file in no library or in
another floor's library."""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "tools", "check-floors")


def run(src):
    result = subprocess.run([sys.executable, CHECK, src], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def append(src, name, text):
    with open(os.path.join(src, name), "a", encoding="utf-8") as file:
        file.write(text)


def replace(src, name, old, new):
    path = os.path.join(src, name)
    with open(path, encoding="utf-8") as file:
        content = file.read()
    assert old in content, (name, old)
    with open(path, "w", encoding="utf-8") as file:
        file.write(content.replace(old, new))


def new_file(src, name, text):
    os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
    with open(os.path.join(src, name), "w", encoding="utf-8") as file:
        file.write(text)


# (what is broken, how, what the check must print)
CASES = [
    ("an include from a floor above",
     lambda s: append(s, "gamefiles/journal.cpp", '#include "boardwindow/form1.h"\n'),
     'src/gamefiles/journal.cpp:', 'src/boardwindow is on a floor above src/gamefiles'),
    ("an include from the floor of the frame",
     lambda s: append(s, "storage/programfolder.h", '#include "app/mdiform1.h"\n'),
     '#include "app/mdiform1.h"', 'src/app is on a floor above src/storage'),
    ("two windows on one floor",
     lambda s: append(s, "helpwindows/form5.cpp", '#include "indexwindow/form7.h"\n'),
     'src/helpwindows/form5.cpp:', 'src/indexwindow is on the same floor as src/helpwindows'),
    ("a panel that reaches into the board window",
     lambda s: append(s, "reviewpanels/reviewpanel.cpp", '#include "boardwindow/movespanel.h"\n'),
     'src/reviewpanels/reviewpanel.cpp:', 'src/boardwindow is on a floor above src/reviewpanels'),
    ("a panel that reaches into another panel",
     lambda s: append(s, "playpanels/playpanel.cpp", '#include "treepanel/treepanel.h"\n'),
     'src/playpanels/playpanel.cpp:', 'src/treepanel is on the same floor as src/playpanels'),
    ("a shared part of the board window that reaches up into a panel",
     lambda s: append(s, "boardparts/controls.h", '#include "reviewpanels/reviewpanel.h"\n'),
     '#include "reviewpanels/reviewpanel.h"', 'src/reviewpanels is on a floor above src/boardparts'),
    ("Qt in the rules of chess",
     lambda s: append(s, "chess/position.h", '#include <QString>\n'),
     'src/chess/position.h:', 'src/chess is standard C++ only'),
    ("an include of nothing",
     lambda s: append(s, "moves/moverules.cpp", '#include "moves/nothing.h"\n'),
     '#include "moves/nothing.h"', 'no such file in src'),
    ("a folder on no floor",
     lambda s: new_file(s, "network/server.h", "#pragma once\n"),
     "src/network/", "a folder on no floor"),
    ("a source file in no library",
     lambda s: new_file(s, "moves/extra.cpp", '#include "moverules.h"\n'),
     'moves/extra.cpp', 'is in no library'),
    ("a panel's source file built into the board window's library",
     lambda s: (replace(s, "CMakeLists.txt", "  treepanel/treemodel.cpp\n", ""),
                replace(s, "CMakeLists.txt", "  indexwindow/form7.cpp\n", "  indexwindow/form7.cpp\n  treepanel/treemodel.cpp\n")),
     'treepanel/treemodel.cpp builds into knightquill_windows', 'not knightquill_treepanel'),
    ("a source file in the library of another floor",
     lambda s: (replace(s, "CMakeLists.txt", "  moves/moverules.cpp\n", ""),
                replace(s, "CMakeLists.txt", "  pictures/gif.cpp\n", "  pictures/gif.cpp\n  moves/moverules.cpp\n")),
     'moves/moverules.cpp builds into knightquill_pictures', 'not knightquill_core'),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="knightquill-floors-") as work:
        code, output = run(os.path.join(ROOT, "src"))
        if code != 0:
            failures.append(f"the sources as they are: exit {code}\n{output}")
        for what, breaks, line, reason in CASES:
            src = os.path.join(work, what.replace(" ", "-"))
            shutil.copytree(os.path.join(ROOT, "src"), src)
            breaks(src)
            code, output = run(src)
            wanted = [l for l in output.splitlines() if line in l and reason in l]
            if code != 1 or not wanted:
                failures.append(f"{what}: exit {code}, expected a line with {line!r} and {reason!r}\n{output}")
            else:
                print(f"ok: {what}: {wanted[0]}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
