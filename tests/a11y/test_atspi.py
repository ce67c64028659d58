#!/usr/bin/env python3
"""What a screen reader sees of the real program: it runs under Xvfb with Qt's AT-SPI bridge in a
private D-Bus session (dbus-run-session), is driven by keys and by the actions AT-SPI offers
(no pointer, except for the drags the typed moves are compared with), and is read through
pyatspi: the squares' names, the status line, and the files the moves write."""

import argparse
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e  # noqa: E402

HOME_ROW = ["Rook", "Knight", "Bishop", "King", "Queen", "Bishop", "Knight", "Rook"]  # h to a


def starting_names():
    names = {}
    for row in range(8):  # board rows from the bottom: rank 8 first
        rank = 8 - row
        for column in range(8):
            name = "hgfedcba"[column] + str(rank)
            if rank in (1, 8):
                content = ("White " if rank == 1 else "Yellow ") + HOME_ROW[column]
            elif rank in (2, 7):
                content = ("White" if rank == 2 else "Yellow") + " Pawn"
            else:
                content = "empty"
            names[name] = f"{name}, {content}"
    return names


class Reader:
    """The program as AT-SPI shows it."""

    def __init__(self, session):
        self.s = session
        self.app = None
        session.wait_for(self._found, "the program on the accessibility bus", timeout=20)

    def _found(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "Knightquill":
                # Nothing here runs an event loop that would keep a cache up to date: ask afresh.
                child.set_cache_mask(Atspi.Cache.NONE)
                self.app = child
                return True
        return False

    def all(self, role=None):
        self.app.clear_cache()
        found = []

        def walk(node, depth):
            if node is None or depth > 12:
                return
            try:
                if role is None or node.getRoleName() == role:
                    found.append(node)
                children = [node.getChildAtIndex(i) for i in range(node.childCount)]
            except GLib.GError:
                return  # a row of a list that was just filled anew: gone while it was read
            for child in children:
                walk(child, depth + 1)
        walk(self.app, 0)
        return found

    def named(self, role, name):
        for node in self.all(role):
            try:
                if node.name == name:
                    return node
            except GLib.GError:
                pass  # gone since it was found
        raise e2e.Failure(f"no {role} named {name!r}")

    def names(self, role):
        """The names of the objects of a role, leaving out any gone while they were read."""
        found = []
        for node in self.all(role):
            try:
                found.append(node.name)
            except GLib.GError:
                pass
        return found

    def press(self, role, name):
        """The object's own action: what Space or Return on it does, or a menu's choice."""
        node = self.named(role, name)
        action = node.queryAction()
        action.doAction(0)
        time.sleep(0.2)

    def squares(self):
        return {node.name.split(",")[0]: node.name for node in self.all("push button")
                if len(node.name) > 3 and node.name[2] == ","}

    def status(self):
        for node in self.all("label"):
            if node.description == "The last move":
                return node.name
        raise e2e.Failure("no status line")

    def listing(self, node=None, depth=0, lines=None):
        lines = [] if lines is None else lines
        node = node or self.app
        if node.getRoleName() not in ("list item",):  # the sixty titles of each game list, left out
            lines.append("  " * depth + f"{node.getRoleName()}: {node.name!r}" +
                         (f" ({node.description})" if node.description else ""))
        for i in range(node.childCount):
            self.listing(node.getChildAtIndex(i), depth + 1, lines)
        return lines


def check(condition, message):
    if not condition:
        raise e2e.Failure(message)


def type_move(s, r, text, said):
    # Ctrl+M, and AT-SPI tells when the Move box has the keyboard (a window just closed may still
    # be handing it back).
    def move_box_focused():
        if r.named("text", "Move").getState().contains(pyatspi.STATE_FOCUSED):
            return True
        s.key("ctrl+m")
        return False
    s.wait_for(move_box_focused, "Ctrl+M to reach the Move box")
    s.type_text(text)
    s.key("Return")
    # A move that enters a named opening says it after the move.
    s.wait_for(lambda: r.status() == said or r.status().startswith(said + ". Opening: "),
               f"the status line to say {said!r} (it says {r.status()!r})")


class FocusEvents:
    """Every "this took the focus" a screen reader hears, as (role, name), gathered as the bus
    delivers them (pumped whenever asked)."""

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self._heard, "object:state-changed:focused")

    def _heard(self, event):
        if not event.detail1:
            return
        try:
            self.heard.append((event.source.getRoleName(), event.source.name))
        except GLib.GError:
            self.heard.append(("gone", ""))  # an object destroyed before it could be asked

    def pump(self):
        context = GLib.MainContext.default()
        for _ in range(200):
            if not context.iteration(False):
                break

    def mark(self):
        self.pump()
        return len(self.heard)

    def since(self, mark):
        time.sleep(0.5)
        self.pump()
        return self.heard[mark:]


focus_events = None


def give_keyboard(s):
    """What a window manager does when a message box closes: the frame gets the keyboard back.
    A bare X server leaves it with nobody."""
    s.xdo("windowfocus", sorted(s.windows("^Chess"))[0])
    time.sleep(0.2)


def start_recording(s, r, choose=False):
    """Starts a new game in RF000.dat: the first time, chosen in "Select File for Recording" by
    keys; then in the game chosen before, which the question's Yes empties."""
    if choose:
        s.click(e2e.RECORD_COMBO)  # the list takes the keyboard; then keys only
        s.key("Down")  # its first entry, chosen from the list
    r.press("push button", "Start Recording New Game")
    s.answer("Return")  # Yes
    s.wait_for(lambda: s.file("RF000.dat") == b"", "RF000.dat to be emptied")
    give_keyboard(s)


def reset(s, r):
    r.press("push button", "Reset Board")
    s.wait_for(lambda: r.status() == "The board is reset: White moves first", "the reset")


def run(s, r, artifacts):
    r.press("menu item", "Start")
    s.wait_for(lambda: len(r.squares()) == 64, "the board window's 64 squares")
    reset(s, r)
    check(r.squares() == starting_names(), f"the squares after a reset: {sorted(set(r.squares().items()) ^ set(starting_names().items()))}")
    print("PASS the 64 squares' names after a reset")

    # A typed move and the drag of square 51 to 35 write the same bytes.
    start_recording(s, r, choose=True)
    journal = s.file("LastMove.dat") or b""
    type_move(s, r, "e4", "White: Pawn e2 to e4 (e4)")
    check(r.status() == "White: Pawn e2 to e4 (e4). Opening: B00 King's pawn opening",
          f"the status line after e4 names no opening: {r.status()!r}")
    names = r.squares()
    check(names["e2"] == "e2, empty" and names["e4"] == "e4, White Pawn", f"after e4: {names['e2']}, {names['e4']}")
    typed_journal = (s.file("LastMove.dat") or b"")[len(journal):]
    typed_record = s.file("RF000.dat")
    reset(s, r)
    start_recording(s, r)
    journal = s.file("LastMove.dat")
    s.drag(51, 35)
    s.wait_for(lambda: s.file("RF000.dat"), "the dragged move's record")
    check(s.file("RF000.dat") == typed_record, "typed e4 and the drag of 51 to 35 wrote different records")
    check(s.file("LastMove.dat")[len(journal):] == typed_journal, "typed e4 and the drag wrote different journal records")
    check(typed_journal.count(b"\n") == 10 and typed_record.count(b"\n") == 10, "e4 should write one record to each file")
    print("PASS typed e4 writes what the drag of square 51 to 35 writes")

    # Castling typed, against the two drags.
    opening = [("e4", "White: Pawn e2 to e4 (e4)"), ("e5", "Yellow: Pawn e7 to e5 (e5)"),
               ("Nf3", "White: Knight g1 to f3 (Nf3)"), ("Nc6", "Yellow: Knight b8 to c6 (Nc6)"),
               ("Bc4", "White: Bishop f1 to c4 (Bc4)"), ("Bc5", "Yellow: Bishop f8 to c5 (Bc5)")]
    reset(s, r)
    start_recording(s, r)
    for move, said in opening:
        type_move(s, r, move, said)
    type_move(s, r, "O-O", "White: King e1 to g1 and Rook h1 to f1 (O-O)")
    names = r.squares()
    check(names["g1"] == "g1, White King" and names["f1"] == "f1, White Rook", "after O-O")
    castled = s.file("RF000.dat")
    reset(s, r)
    start_recording(s, r)
    for source, target in [(51, 35), (11, 27), (57, 42), (6, 21), (58, 37), (2, 29), (59, 57), (56, 58)]:
        s.drag(source, target)
    s.wait_for(lambda: (s.file("RF000.dat") or b"").count(b"\n") == 80, "the eight dragged records")
    check(s.file("RF000.dat") == castled, "typed O-O and the castling drags wrote different records")
    print("PASS typed O-O writes what the king's and the rook's drags write")

    # A refused move writes nothing and says why.
    before = (s.file("LastMove.dat"), s.file("RF000.dat"))
    type_move(s, r, "g8g6", "g8g6: the Knight cannot move there")
    check((s.file("LastMove.dat"), s.file("RF000.dat")) == before, "a refused move wrote to a file")
    print("PASS a refused typed move writes nothing and says why")

    # A promotion by keys: the pawn's typed move opens the panel with the Queen chosen; Down
    # chooses the Knight, Tab goes to End, Space presses it.
    reset(s, r)
    for move, said in [("e4", "White: Pawn e2 to e4 (e4)"), ("d5", "Yellow: Pawn d7 to d5 (d5)"),
                       ("exd5", "White: Pawn e4 to d5 (exd5)"), ("Nf6", "Yellow: Knight g8 to f6 (Nf6)"),
                       ("d5d6", "White: Pawn d5 to d6 (d6)"), ("d6c7", "White: Pawn d6 to c7")]:
        type_move(s, r, move, said)
    type_move(s, r, "c7b8", "White: Pawn c7 to b8: the promotion panel is open, with the Queen chosen; the arrow "
              "keys choose another, then Tab to its End button and press Space")
    s.wait_for(lambda: any(n.name == "Queen" and n.getState().contains(pyatspi.STATE_FOCUSED)
                           for n in r.all("radio button")), "the promotion panel's Queen to take the keyboard")
    s.key("Down", "Tab", "space")
    s.wait_for(lambda: r.status() == "White: promoted to Knight on b8", f"the promotion (status {r.status()!r})")
    check(r.squares()["b8"] == "b8, White Knight", f"b8 after the promotion: {r.squares()['b8']}")
    print("PASS a promotion made by keys is said and named")

    # A playback step through the list of moves, by keys: the game typed first.
    s.click(e2e.PLAY_COMBO)
    s.key("ctrl+a", "BackSpace", "Down")
    s.key("ctrl+l")
    s.wait_for(lambda: r.named("table", "Moves of the game").getState().contains(pyatspi.STATE_FOCUSED),
               "Ctrl+L to reach the list of moves")
    s.key("Home")
    s.wait_for(lambda: r.status() == "The start of the game", "the start of the game")
    s.key("Right")
    # From the start, the step enters an opening, and says so.
    stepped = "White: Pawn e2 to e4 (e4). Opening: B00 King's pawn opening"
    s.wait_for(lambda: r.status() == stepped, f"the step to say e4 (it says {r.status()!r})")
    check(r.squares()["e4"] == "e4, White Pawn", "the step did not rename e4")
    print("PASS a playback step is said on the status line")

    # A review on Stockfish, started by keys: the blunder is named in its cell and said.
    pgn = os.path.join(s.work, "scholar.pgn")
    with open(pgn, "w") as f:
        f.write('[Event "Scholar"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n')
    subprocess.run(s.command + ["import-pgn", "--folder", s.folder, "--slot", "1", pgn], env=s.env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.click(e2e.PLAY_COMBO)
    s.key("ctrl+a", "BackSpace", "Down")  # from the first game to the second
    s.key("ctrl+r")
    s.wait_for(lambda: r.status().startswith("Review done"), f"the review to end (status {r.status()!r})",
               timeout=60)
    check(r.status().startswith("Review done: blunder: 3... Nf6. White: accuracy "),
          f"the status line after the review: {r.status()!r}")
    cells = [n.name for n in r.all("table cell")]
    check(any(name.startswith("3... Nf6, blunder; best was ") for name in cells),
          f"no cell says 3... Nf6 is a blunder: {[n for n in cells if 'Nf6' in n]}")
    check(any(name.startswith("1. e4, evaluation ") for name in cells), "the first move's cell has no evaluation")
    print("PASS a review by keys names the blunder in its cell and on the status line")

    # The summary is heard: its description, the accuracies, and each count a button.
    summary = [n for n in r.all() if n.name == "Review summary"]
    check(summary and summary[0].description.startswith("White: accuracy ") and
          "; Yellow: accuracy " in summary[0].description and "nodes a position" in summary[0].description,
          f"the summary is not heard: {[n.description for n in summary]}")
    check(r.status().endswith(summary[0].description.split(". ")[0]),
          "the status line does not end with the summary")
    r.named("push button", "Yellow: 1 blunder")
    r.named("label", summary[0].description.split("; ")[1].split(",")[0])  # "Yellow: accuracy N"
    print("PASS the review's summary is heard, its counts as buttons")

    # Next and previous mistake by keys: each jump is said as its cell says it.
    s.key("ctrl+Home")
    s.key("ctrl+Down")
    s.wait_for(lambda: re.match(r"^\d+\.(\.\.)? \S+, (inaccuracy|mistake|blunder)", r.status()),
               f"Ctrl+Down to say the first marked move (it says {r.status()!r})")
    first = r.status()
    check(first in cells, f"the jump is not said as its cell: {first!r}")
    jumps = [first]
    while not r.status().startswith("No inaccuracy"):
        before = r.status()
        s.key("ctrl+Down")
        s.wait_for(lambda: r.status() != before, "Ctrl+Down to say the next one")
        jumps.append(r.status())
    check(any(j.startswith("3... Nf6, blunder; best was ") for j in jumps), f"the jumps missed the blunder: {jumps}")
    # Back from the last marked move: the one before it, or word that there is none.
    back = jumps[-3] if len(jumps) >= 3 else "No inaccuracy, mistake or blunder before this move"
    s.key("ctrl+Up")
    s.wait_for(lambda: r.status() == back, f"Ctrl+Up to say {back!r} (it says {r.status()!r})")
    better = [n.name for n in r.all("label") if " evaluation " in n.name and " \u2192 " in n.name]
    check(better, "the line under the list is not heard")
    print("PASS Ctrl+Down and Ctrl+Up step through the marked moves and say each")

    # The analysis lines are heard whole.
    s.key("ctrl+shift+a")
    s.wait_for(lambda: [n for n in r.all("label") if n.name.startswith("Analysis, depth ") and ": 1. " in n.name],
               "the analysis lines to be heard", timeout=30)
    s.key("ctrl+shift+a")
    print("PASS the analysis lines are heard whole")

    os.makedirs(artifacts, exist_ok=True)
    with open(os.path.join(artifacts, "atspi-board-window.txt"), "w") as f:
        f.write("\n".join(r.listing()) + "\n")

    analysis(s, r)
    library(s, r)
    puzzles(s, r)
    play_against_engine(s, r)


def analysis(s, r):
    """The analysis heard: a variation made by a typed move, a comment written by keys, each
    said on the status line and in the analysis list's row."""
    s.key("ctrl+j")
    s.wait_for(lambda: r.status().startswith("Analysis of "), f"the analysis entered (status {r.status()!r})")
    s.key("Home")
    s.key("ctrl+m")
    s.type_text("d4")
    s.key("Return")
    s.wait_for(lambda: r.status().startswith("1. d4: a new variation"), f"the variation said (status {r.status()!r})")
    s.key("ctrl+l")
    s.key("Return")
    s.wait_for(lambda: s.window_shown("^Knightquill$"), "the comment's question")
    box = s.windows("^Knightquill$")
    s.wait_for(lambda: s.focused() in box, "the comment's question to take the keyboard")
    s.type_text("a quieter start")
    s.key("Return")
    s.wait_for(lambda: r.status() == "Comment: a quieter start", f"the comment said (status {r.status()!r})")
    row = "variation, level 1, 1. d4, comment: a quieter start"
    s.wait_for(lambda: row in r.names("list item"), f"the row heard as {row!r}")
    # Left: asked first, since the work is neither saved nor exported.
    give_keyboard(s)
    s.key("ctrl+j")
    s.answer("Return")
    s.wait_for(lambda: r.status().startswith("The analysis ended"), f"the analysis left (status {r.status()!r})")
    give_keyboard(s)  # the question closed: the keyboard back to the frame
    # With no window manager the frame may bring the Welcome window forward once a dialog closes;
    # Start brings the board window back, as the frame's menu does for a player.
    if "Start" in r.names("menu item"):
        r.press("menu item", "Start")
        s.wait_for(lambda: "Start" not in r.names("menu item"), "the board window's menu back in the frame")
    print("PASS a variation and a comment are heard in the analysis")


def puzzles(s, r):
    """The Puzzles window heard: the puzzle's task and what the opponent played, a wrong answer with
    the right move, right answers with the reply, each on its status line."""
    csv = os.path.join(s.work, "puzzles.csv")
    with open(csv, "w") as f:
        f.write(e2e.PUZZLE_CSV)
    subprocess.run(s.command + ["puzzles", "import", csv], env=s.env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    r.press("menu item", "Exit")  # the board window's; then the Library window's: the frame's menu
    s.wait_for(lambda: "Sort" in r.names("menu") + r.names("menu item"), "the Library window's menu")
    r.press("menu item", "Exit")
    s.wait_for(lambda: "Puzzles" in r.names("menu item"), "the frame's menu")
    r.press("menu item", "Puzzles")

    def heard(text):
        return any(name.startswith(text) for name in r.names("label"))
    s.wait_for(lambda: heard("Find the best move for White") and
               heard("Yellow played Bxg3. Find the best move for White."), "the puzzle heard")
    give_keyboard(s)
    s.key("ctrl+m")
    s.type_text("Qxh7+")
    s.key("Return")
    s.wait_for(lambda: heard("Wrong: Qxh7+. The right move was Rxe7."), "the wrong answer heard")
    s.key("ctrl+n")
    s.wait_for(lambda: heard("White played Qd6. Find the best move for Yellow."), "the next puzzle heard")
    s.key("ctrl+m")
    s.type_text("Rd8")
    s.key("Return")
    s.wait_for(lambda: heard("Right: Rd8. White answers Qxd8+. Find the next move."), "the right answer heard")
    s.type_text("Bxd8")
    s.key("Return")
    s.wait_for(lambda: heard("Right: Bxd8. Solved!"), "the puzzle solved heard")
    print("PASS a puzzle, a wrong answer and right ones are heard")
    # Back to the board window for the game against the engine.
    r.press("menu item", "Exit")
    s.wait_for(lambda: "Start" in r.names("menu item"), "the frame's menu")
    r.press("menu item", "Start")
    s.wait_for(lambda: len(r.squares()) == 64, "the board window")
    give_keyboard(s)


def play_against_engine(s, r):
    """A game against Stockfish heard: the engine's move on the status line, both clocks as
    labels whose names tick, the player's move refused with its reason."""
    # By its key: the menu item's own action would wait for the dialog it opens.
    give_keyboard(s)
    s.key("ctrl+g")
    s.wait_for(lambda: s.window_shown("^Play Against Engine$"), "the dialog")
    s.wait_for(lambda: s.focused() in s.windows("^Play Against Engine$"), "the dialog to take the keyboard")
    s.key("alt+t")
    s.key("Down", "Down")  # 5 + 3
    s.key("Return")
    s.answer("Return")  # the name, asked once a run
    give_keyboard(s)
    # No clock runs before White's first move.
    s.wait_for(lambda: "White 5:00 \u00b7 you" in r.names("label"), "White's clock heard, standing")
    check(any(re.match(r"^Yellow 5:00 \u00b7 Stockfish .*\(Elo 1500\)$", name) for name in r.names("label")),
          f"Yellow's clock is not heard: {r.names('label')}")
    type_move(s, r, "e2e5", "e2e5: that is not a legal move for the Pawn")
    mark = focus_events.mark()
    # The engine answers within a second, so its words may already stand for the player's.
    s.type_text("e4")
    s.key("Return")
    # Said in words, as the player's own moves are: "… plays Knight g8 to f6 (Nf6)".
    s.wait_for(lambda: re.match(r"^Stockfish .*\(Elo 1500\) plays (Pawn|Knight|Bishop|Rook|Queen|King) "
                                r"[a-h][1-8] to [a-h][1-8] \([a-hNBRQKO]", r.status()),
               f"the engine's move said (status {r.status()!r})", timeout=30)
    # Only the Move box, where the keyboard is, said it took the focus: the opening tree, shown
    # since the library's part and filled anew after each move, claimed none.
    claimed = focus_events.since(mark)
    check(all(event == ("text", "Move") for event in claimed),
          f"focus events from what does not have the keyboard: {claimed}")
    # And the listener hears: Ctrl+L takes the keyboard to the moves list, which says so.
    mark = focus_events.mark()
    s.key("ctrl+l")
    heard = focus_events.since(mark)
    check(any(role in ("table", "table cell") for role, _ in heard), f"Ctrl+L was not heard: {heard}")
    print("PASS no focus event from the tree or a list while the keyboard is in the Move box")
    # Then White's clock runs, and its name ticks.
    clock = re.compile(r"^White (\d+:\d\d) \u00b7 you, to move$")
    s.wait_for(lambda: any(clock.match(name) for name in r.names("label")), "White's clock heard running")
    first = next(clock.match(name).group(1) for name in r.names("label") if clock.match(name))
    s.wait_for(lambda: any(clock.match(name) and clock.match(name).group(1) != first for name in r.names("label")),
               "White's clock to tick", timeout=5)
    print(f"PASS the engine's move is heard: {r.status()!r}; the clocks tick")


def library(s, r):
    """The library heard: the Library window's count after each search and a game's row in words;
    a game opened by keys; the opening tree's moves, each a sentence, and its count."""
    pgn = os.path.join(s.work, "library.pgn")
    with open(pgn, "w") as f:
        f.write(e2e.LIBRARY_PGN)
    subprocess.run(s.command + ["library", "import", pgn], env=s.env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    r.press("menu item", "Exit")  # the board window's: the frame's own menu comes back
    r.press("menu item", "Library")

    def status_says(text):
        try:
            r.named("label", text)
            return True
        except e2e.Failure:
            return False
    s.wait_for(lambda: status_says("3 games in the library"), "the Library window's count")
    s.key("alt+p")
    s.type_text("Kasparov")
    s.wait_for(lambda: status_says("1 game passes the filter"), "the count after the player is typed")
    row = "Kasparov, Garry against Shirov, Alexei, 1-0, 1994.02.25, Linares, B90, 12 plies"
    s.wait_for(lambda: row in r.names("table cell"), f"the row heard as {row!r}")
    print("PASS the Library window's count and rows are heard")

    s.key("Down", "Return")
    s.wait_for(lambda: len(r.squares()) == 64, "the board window with the library game")
    s.wait_for(lambda: r.status().startswith("Kasparov, Garry - Shirov, Alexei, Linares, 1994 (library): 12 moves"),
               f"the opened game said (status {r.status()!r})")
    s.key("ctrl+t")
    moves = "e4: 2 games; White wins 50 %, draws 50 %, Black wins 0 %; last played 2020.03.08"
    s.wait_for(lambda: moves in r.names("table cell"), f"the tree's e4 heard as {moves!r}")
    check(status_says("3 games reached this position; 2 moves played from it"), "the tree's count is not heard")
    s.key("Return")  # plays e4 from the tree, said as a typed move is
    s.wait_for(lambda: r.status().startswith("White: Pawn e2 to e4 (e4)"), f"e4 played (status {r.status()!r})")
    said = "c5: 1 game; White wins 100 %, draws 0 %, Black wins 0 %; last played 1994.02.25"
    s.wait_for(lambda: said in r.names("table cell"), "the tree after e4")
    print("PASS the opening tree's moves and count are heard, and Return plays its move")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    check("DBUS_SESSION_BUS_ADDRESS" in os.environ, "run me under dbus-run-session")
    s = e2e.Session(args.program_dir, args.fixtures, os.path.join(args.artifacts, "atspi"),
                    env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
    try:
        s.start_app()
        give_keyboard(s)
        r = Reader(s)
        global focus_events
        focus_events = FocusEvents()
        run(s, r, args.artifacts)
    except Exception as error:
        print(f"FAIL {error}")
        print(f"screenshot of the failure: {s.keep_screenshot('atspi')}")
        raise
    finally:
        s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
