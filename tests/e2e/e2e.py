#!/usr/bin/env python3
"""Drives the real Knightquill window under Xvfb with real pointer and key input (xdotool),
checking the files byte for byte and the screen by pixels of screenshots."""

import argparse
import os
import shutil
import subprocess
import sqlite3
import sys
import tempfile
import time
import traceback

WIDTH, HEIGHT = 1280, 800
MENU_H = 19  # the frame's menu bar
ROW_TOPS = [8280, 7275, 6285, 5280, 4275, 3285, 2280, 1275]
COLUMN_LEFTS = [3675, 4680, 5685, 6675, 7680, 8685, 9675, 10680]
ROW6_LEFTS = [3675, 4675, 5675, 6675, 7665, 8665, 9665, 10665]
BLACK, BLUE, CYAN = (22, 22, 26), (40, 92, 178), (192, 255, 255)
HANG = 240  # seconds: a bound on a step that only a hang reaches

# Menu entries and controls, in screen pixels (the frame fills the screen).
FRAME_MENU = {"Help": 23, "Index Editor": 88, "Recording / Play Back": 203, "Start": 297,
              "Resources": 357, "About": 420, "Library": 473, "Puzzles": 531, "Exit": 579}
BOARD_MENU = {"Directions": 40, "Index Editor": 120, "Games": 192, "View": 242, "Keyboard": 299,
              "Exit": 353}
RESET, CANCEL = (508, 55), (120, 283)
RECORD_COMBO, START_RECORDING = (850, 109), (888, 223)
PLAY_COMBO, DELAY, PLAY, PAUSE, STOP = (850, 365), (880, 455), (892, 503), (892, 559), (892, 615)
YELLOW_QUEEN, END_YELLOW = (60, 363), (120, 491)
EDITOR_TITLE_1, FILE_INDEX = (200, 93), (972, 407)
MOVE_BOX = (108, 642)


def tw(value):
    return int(value / 15.0 + 0.5)


def square_rect(i):
    row, column = divmod(i, 8)
    left = (ROW6_LEFTS if row == 6 else COLUMN_LEFTS)[column]
    return tw(left), tw(ROW_TOPS[row]) + MENU_H, tw(1000), tw(1000)


# True while a game against the engine has turned the board to put the player's White below:
# square i then stands where square 63 - i stands otherwise.
TURNED = [False]


def square_centre(i):
    x, y, w, h = square_rect(63 - i if TURNED[0] else i)
    return x + w // 2, y + h // 2


class Failure(Exception):
    pass


class Session:
    def __init__(self, program_dir, fixtures, artifacts, width=WIDTH, height=HEIGHT, window_manager=False,
                 command=None, env=None):
        """Runs a copy of program_dir's program, or `command` as it is (with `env` added to the
        environment); self.folder is where the game files are looked for."""
        TURNED[0] = False  # each program starts with Yellow below
        self.fixtures = fixtures
        self.artifacts = artifacts
        self.width, self.height = width, height
        self.window_manager = None
        self.work = tempfile.mkdtemp(prefix="knightquill-e2e-")
        if command is None:
            self.folder = os.path.join(self.work, "program")
            shutil.copytree(program_dir, self.folder)
            command = [os.path.join(self.folder, "knightquill")]
        else:
            self.folder = program_dir
        self.command = command
        self.shot_count = 0
        self.display = self._free_display()
        # Settings of its own, so that no flipped board of an earlier run changes where squares stand.
        self.env = {**os.environ, "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "HOME": self.work,
                    "XDG_RUNTIME_DIR": self.work, "XDG_CONFIG_HOME": self.work,
                    "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
                    "XDG_DATA_HOME": os.path.join(self.work, "data"), **(env or {})}
        self.env.pop("WAYLAND_DISPLAY", None)
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", f"{width}x{height}x24",
                                      "-nolisten", "tcp", "-noreset"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.app = None
        self.log = None
        socket = f"/tmp/.X11-unix/X{self.display[1:]}"
        self.wait_for(lambda: os.path.exists(socket), "the X server to start")
        if window_manager:
            self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.root_property("_NET_SUPPORTING_WM_CHECK"),
                          "the window manager to start")

    def root_property(self, name, window="-root"):
        args = ["xprop", window, name] if window == "-root" else ["xprop", "-id", window, name]
        return subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True).stdout

    @staticmethod
    def _free_display():
        for n in range(120, 400):
            if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return f":{n}"
        raise Failure("no free X display")

    def start_app(self):
        self.log = open(os.path.join(self.work, "knightquill.log"), "wb")
        self.app = subprocess.Popen(self.command, env=self.env,
                                    stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_for(lambda: self.window_shown("^Chess"), "the frame to be mapped")
        if not self.window_manager:
            # A bare X server honours no maximise request: the test gives the frame the screen.
            frame = sorted(self.windows("^Chess"))[0]
            self.xdo("windowmove", frame, 0, 0, "windowsize", frame, self.width, self.height)
        self.wait_for(lambda: self.pixel(640, 600) == CYAN, "the welcome screen")

    def close(self):
        for process in (self.app, self.window_manager, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        if self.log:
            self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)

    # Input, real pointer and keys.
    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def click(self, point):
        self.xdo("mousemove", point[0], point[1], "click", "1")
        time.sleep(0.15)

    def menu(self, entries, name):
        self.click((entries[name], 8))
        time.sleep(0.2)

    def drag(self, source, target):
        self.drag_between(square_centre(source), square_centre(target))

    def drag_between(self, start, end):
        (x1, y1), (x2, y2) = start, end
        self.xdo("mousemove", x1, y1, "mousedown", "1", "sleep", "0.05",
                 "mousemove", (x1 + x2) // 2, (y1 + y2) // 2, "sleep", "0.05",
                 "mousemove", x2, y2, "sleep", "0.05", "mouseup", "1")
        time.sleep(0.15)

    def key(self, *keys):
        self.xdo("key", *keys)
        time.sleep(0.15)

    def type_text(self, text):
        self.xdo("type", "--delay", "20", text)

    def windows(self, name):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return set(found.stdout.split())

    def window_shown(self, name):
        return bool(self.windows(name))

    def focused(self):
        found = subprocess.run(["xdotool", "getwindowfocus"], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        return found.stdout.strip()

    def answer(self, key):
        """Answers the message box that must be showing (Return: its default, Yes or OK)."""
        self.wait_for(lambda: self.window_shown("^Knightquill$"), "a message box")
        box = self.windows("^Knightquill$")
        # A key sent before the box has the keyboard goes to the window beneath it.
        self.wait_for(lambda: self.focused() in box, "the message box to take the keyboard")
        self.key(key)
        self.wait_for(lambda: not (self.windows("^Knightquill$") & box), "the message box to close")

    # The screen.
    def screenshot(self):
        path = os.path.join(self.work, "shot.rgb")
        subprocess.run(["import", "-window", "root", "-depth", "8", f"rgb:{path}"], env=self.env,
                       check=True)
        with open(path, "rb") as f:
            return f.read()

    def pixel(self, x, y, shot=None):
        shot = shot or self.screenshot()
        at = (y * self.width + x) * 3
        return tuple(shot[at:at + 3])

    def keep_screenshot(self, name):
        os.makedirs(self.artifacts, exist_ok=True)
        self.shot_count += 1
        target = os.path.join(self.artifacts, f"{self.shot_count:02d}-{name}.png")
        subprocess.run(["import", "-window", "root", target], env=self.env, check=False)
        return target

    # Files.
    def folder_files(self):
        """Every file of the program folder with its bytes: what a scenario must leave as it was."""
        return {name: self.file(name) for name in sorted(os.listdir(self.folder))
                if os.path.isfile(os.path.join(self.folder, name))}

    def file(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def fixture(self, name):
        with open(os.path.join(self.fixtures, name), "rb") as f:
            return f.read()

    @staticmethod
    def wait_for(condition, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise Failure(f"timed out waiting for {what}")


def near(colour, expected, tolerance=10):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def is_yellow(c):
    return c[0] > 200 and c[1] > 150 and c[2] < 110


def is_white(c):
    return min(c) > 200


def print_program_output(s):
    """The end of what the program printed, to read beside a failure's screenshot."""
    s.log.flush()
    with open(s.log.name, "rb") as log:
        print("what the program printed:\n" + log.read()[-4000:].decode(errors="replace"))


def check(condition, message):
    if not condition:
        raise Failure(message)


# The first row's cells of the moves list, inside their grid lines, with the window unscrolled.
MOVES_CELLS = {"White": (1040, 97, 1108, 121), "Yellow": (1118, 97, 1186, 121)}


def written(s, shot, cell):
    """Whether a cell holds text: a blank cell, chosen or not, is of one colour."""
    left, top, right, bottom = cell
    return len({s.pixel(px, py, shot) for px in range(left, right) for py in range(top, bottom)}) > 4


def board_pixels(s, shot, squares):
    return {i: s.pixel(*square_centre(i), shot=shot) for i in squares}


# The scenarios.

def starting_position(s):
    s.menu(FRAME_MENU, "Start")
    s.click(RESET)
    s.wait_for(lambda: near(s.pixel(*square_centre(16)), BLACK), "the board after Reset Board")
    shot = s.screenshot()
    corners = {0: BLACK, 7: BLUE, 56: BLUE, 63: BLACK}
    for i, colour in corners.items():
        x, y, _, _ = square_rect(i)
        check(near(s.pixel(x + 1, y + 1, shot), colour), f"corner square {i} has the wrong colour")
    for i in list(range(16, 48)):
        expected = BLACK if (i // 8 + i % 8) % 2 == 0 else BLUE
        check(s.pixel(*square_centre(i), shot=shot) == expected, f"square {i} should be empty")
    for i in (0, 4, 8, 9, 12, 15, 7):
        check(is_yellow(s.pixel(*square_centre(i), shot=shot)), f"square {i} should hold a Yellow piece")
    for i in (48, 51, 55, 56, 60, 63):
        check(is_white(s.pixel(*square_centre(i), shot=shot)), f"square {i} should hold a White piece")


def record_worked_example(s):
    journal_before = s.file("LastMove.dat") or b""
    s.click(RECORD_COMBO)
    s.key("Down")
    s.click(START_RECORDING)
    s.answer("Return")  # Yes
    # The box closes before the program goes on to empty the file: wait for the file.
    s.wait_for(lambda: s.file("RF000.dat") == b"", "a confirmed start to leave the record file empty")
    s.drag(9, 17)
    s.wait_for(lambda: len(s.file("LastMove.dat") or b"") >= len(journal_before) + 64, "the journal record")
    check(s.file("LastMove.dat") == journal_before + s.fixture("journal-worked-example.dat"),
          "LastMove.dat does not end with the 64-byte record of the worked example")
    check(s.file("RF000.dat") == s.fixture("record-worked-example.dat"),
          "RF000.dat does not hold the 65-byte record of the worked example")
    check(is_yellow(s.pixel(*square_centre(17))), "the pawn does not show on square 17")


def short_game_and_playback(s):
    s.drag(52, 44)                   # White pawn forward
    s.drag(17, 44)                   # Yellow pawn takes it (both blue)
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(44))), "the capture")
    s.click(CANCEL)                  # undone on the board, kept in the record
    s.wait_for(lambda: is_white(s.pixel(*square_centre(44))), "Cancel Last Move")
    check(is_yellow(s.pixel(*square_centre(17))), "Cancel Last Move did not bring the pawn back")
    s.drag(17, 58)                   # onto the White Bishop on the far row
    s.click(square_centre(58))       # the click opens Yellow's promotion panel
    s.click(YELLOW_QUEEN)
    s.click(END_YELLOW)
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(58))), "the promoted queen")
    records = s.file("RF000.dat")
    check(records.count(b"\n") == 40, "the record file should hold four records")

    s.click(RESET)
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(9))), "the reset before playback")
    s.click(PLAY_COMBO)
    s.key("Down")
    s.click(DELAY)
    s.key("ctrl+a")
    s.type_text("0.2")
    s.click(PLAY)
    s.answer("Return")

    def played():
        shot = s.screenshot()
        return is_yellow(s.pixel(*square_centre(58), shot=shot)) and \
            is_yellow(s.pixel(*square_centre(44), shot=shot))
    s.wait_for(played, "the playback to reach its last move", timeout=15)
    shot = s.screenshot()
    for i in (9, 17, 52):
        expected = BLACK if (i // 8 + i % 8) % 2 == 0 else BLUE
        check(near(s.pixel(*square_centre(i), shot=shot), expected), f"square {i} should be empty after playback")


def pause_during_playback(s):
    s.click(RESET)
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(9))), "the reset before the second playback")
    s.click(DELAY)
    s.key("ctrl+a")
    s.type_text("2")
    s.click(PLAY)
    s.answer("Return")
    time.sleep(0.5)
    s.click(PAUSE)                   # pause inside the first 2-second wait
    board = list(range(64))
    before = board_pixels(s, s.screenshot(), board)
    time.sleep(4.5)                  # longer than two moves' delays
    after = board_pixels(s, s.screenshot(), board)
    check(before == after, "the board moved during a pause")
    check(is_yellow(s.pixel(*square_centre(9))), "the first move was played during the pause")
    s.click(PAUSE)                   # continue
    s.wait_for(lambda: not is_yellow(s.pixel(*square_centre(9))), "the playback to go on after Continue", 6)
    s.click(STOP)
    s.answer("Return")               # "The Game has been stopped"


def step_through_the_game(s):
    """The moves list of the game just played back: a click on its first move, then Home, Right and
    End, each showing its position on the board at once."""
    # The stopped playback ends after its current wait of 2 seconds; until then stepping is refused
    # with a message, which is answered and the step tried again.
    first_move = (1180, 108)  # Yellow moved first: its cell of move 1
    deadline = time.monotonic() + 10
    while True:
        s.click(first_move)
        s.key("Home")
        time.sleep(0.3)
        if not s.window_shown("^Knightquill$"):
            break
        check(time.monotonic() < deadline, "stepping is still refused 10 seconds after Stop Play")
        s.answer("Return")
        time.sleep(0.5)
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(9))) and s.pixel(*square_centre(17)) == BLUE,
               "the starting position after Home")
    s.click(first_move)
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(17))) and not is_yellow(s.pixel(*square_centre(9))),
               "the position after the first move, clicked in the list")
    s.key("Home")
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(9))) and s.pixel(*square_centre(17)) == BLUE,
               "the starting position after Home")
    s.key("Right")
    s.wait_for(lambda: is_yellow(s.pixel(*square_centre(17))), "one move on after Right")
    s.key("End")

    def at_the_end():
        shot = s.screenshot()
        return is_yellow(s.pixel(*square_centre(58), shot=shot)) and \
            is_yellow(s.pixel(*square_centre(44), shot=shot)) and \
            near(s.pixel(*square_centre(52), shot=shot), BLACK)
    s.wait_for(at_the_end, "the last position after End")


def every_window(s):
    white = (255, 255, 255)
    s.menu(BOARD_MENU, "Directions")
    s.wait_for(lambda: s.pixel(1100, 700) == white, "the Directions window")
    s.menu({"Exit": 20}, "Exit")
    s.wait_for(lambda: not s.pixel(1100, 700) == white, "the Directions window to close")
    s.menu(BOARD_MENU, "Index Editor")
    s.wait_for(lambda: s.pixel(200, 93) == white, "the index editor from the board window")
    s.menu({"Exit": 20}, "Exit")
    s.menu(BOARD_MENU, "Exit")       # the board window
    s.wait_for(lambda: s.pixel(640, 600) == CYAN, "the welcome screen after the board window")
    # The two instruction windows open at their own sizes (312 x 206 and 602 x 456 pixels, frame
    # included, placed 48 pixels from the left), with the welcome screen around them.
    for entry, probe, outside in (("Help", (1100, 700), ()), ("Recording / Play Back", (150, 150), ((375, 150), (150, 240))),
                                  ("Resources", (150, 150), ((665, 150), (150, 490)))):
        s.menu(FRAME_MENU, entry)
        s.wait_for(lambda: s.pixel(*probe) == white, f"the {entry} window")
        shot = s.screenshot()
        for point in outside:
            check(s.pixel(*point, shot=shot) == CYAN, f"the {entry} window is larger than its own size at {point}")
        s.menu({"Exit": 20}, "Exit")
        s.wait_for(lambda: s.pixel(640, 600) == CYAN, f"the {entry} window to close")
    s.menu(FRAME_MENU, "About")
    s.wait_for(lambda: s.pixel(640, 600) != CYAN, "the About box")
    s.key("Escape")
    s.wait_for(lambda: s.pixel(640, 600) == CYAN, "the welcome screen after the About box")

    index_before = s.file("GIndex.dat")
    s.menu(FRAME_MENU, "Index Editor")
    s.wait_for(lambda: s.pixel(200, 93) == white, "the index editor")
    s.click(EDITOR_TITLE_1)
    s.key("ctrl+a")
    s.type_text("Club final")
    s.click(FILE_INDEX)
    s.answer("Return")               # Yes
    s.answer("Return")               # "All changes have been filed."
    lines = index_before.split(b"\r\n")
    lines[1] = lines[1][:3] + b"Club final"
    check(s.file("GIndex.dat") == b"\r\n".join(lines), "GIndex.dat does not hold exactly the new title")
    s.menu({"Exit": 20}, "Exit")


def white_box(s, shot, area):
    """The bounding box of pure white pixels inside area (left, top, right, bottom)."""
    left, top, right, bottom = area
    xs, ys = [], []
    for y in range(top, bottom, 2):
        row = shot[(y * s.width + left) * 3:(y * s.width + right) * 3]
        whites = [i // 3 for i in range(0, len(row), 3) if row[i:i + 3] == b"\xff\xff\xff"]
        if whites:
            xs += [left + whites[0], left + whites[-1]]
            ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if ys else None


def maximised_frame(s):
    """The frame once the window manager maximised it: its window, and its client area on the
    screen (x, y, width, height)."""
    frame = sorted(s.windows("^Chess"))[0]
    s.wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in s.root_property("_NET_WM_STATE", frame) and
               "_NET_WM_STATE_MAXIMIZED_HORZ" in s.root_property("_NET_WM_STATE", frame),
               "the window manager to maximise the frame")
    # xwininfo, not xdotool: xdotool counts a reparented window's frame offset twice.
    info = subprocess.run(["xwininfo", "-id", frame], env=s.env, stdout=subprocess.PIPE, text=True,
                          check=True).stdout
    g = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line)}
    return frame, (int(g["Absolute upper-left X"]), int(g["Absolute upper-left Y"]), int(g["Width"]),
                   int(g["Height"]))


def under_a_window_manager(program_dir, fixtures, artifacts, keep=False):
    """The frame under openbox: maximised by the desktop, title bar on the screen, and a help
    window opened from the menu showing all of its content."""
    s = Session(program_dir, fixtures, artifacts, 1366, 768, window_manager=True)
    try:
        s.start_app()
        frame, (x, y, width, height) = maximised_frame(s)
        extents = s.root_property("_NET_FRAME_EXTENTS", frame).split("=")[-1]
        left, right, top, bottom = (int(v) for v in extents.split(","))
        check(top > 0, "the frame has no title bar")
        check(y - top >= 0 and x - left >= 0, f"the frame's title bar is off the screen (client at {x},{y})")
        check(x + width + right <= s.width and y + height + bottom <= s.height,
              f"the frame's bottom or right edge is off the screen ({x},{y} {width}x{height})")
        if keep:
            s.keep_screenshot("openbox-frame")

        s.click((x + FRAME_MENU["Recording / Play Back"], y + 8))
        s.wait_for(lambda: white_box(s, s.screenshot(), (x, y + MENU_H, x + width, y + height)) is not None,
                   "the Recording and Play Back window")
        time.sleep(0.3)
        box = white_box(s, s.screenshot(), (x, y + MENU_H, x + width, y + height))
        if keep:
            s.keep_screenshot("openbox-recording-help")
        # Its own size, 312 by 206 pixels with its frame; the scroll bars reach the rest of its text.
        check(280 <= box[2] - box[0] <= 312 and 170 <= box[3] - box[1] <= 206,
              f"the Recording and Play Back window shows {box[2] - box[0]}x{box[3] - box[1]} pixels, "
              "not its own size")
        s.click((x + 20, y + 8))  # its Exit
        s.click((x + FRAME_MENU["Exit"], y + 8))
        s.wait_for(lambda: s.app.poll() is not None, "the application to end")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('under_a_window_manager')}")
        raise
    finally:
        s.close()


def review_on_a_small_screen(program_dir, fixtures, artifacts, keep=False):
    """On a 1024 x 768 screen under openbox, Ctrl+R reviews the Scholar's mate on Stockfish and
    the board window scrolls by itself to its moves list and graph, which shows the blunder; the analysis engine
    dies with the program when the program is killed."""
    s = Session(program_dir, fixtures, artifacts, 1024, 768, window_manager=True)
    try:
        pgn = os.path.join(s.work, "scholar.pgn")
        with open(pgn, "w") as f:
            f.write('[Event "Scholar"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n')
        subprocess.run(s.command + ["import-pgn", "--folder", s.folder, "--slot", "0", pgn], env=s.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.start_app()
        _, (x, y, width, height) = maximised_frame(s)
        s.click((x + FRAME_MENU["Start"], y + 8))
        s.wait_for(lambda: s.pixel(x + 500, y + 600) != CYAN, "the board window")
        time.sleep(0.5)
        s.click((x + PLAY_COMBO[0], y + PLAY_COMBO[1]))
        s.key("Down")  # the first game of the list: the Scholar's mate
        s.key("ctrl+r")
        # The moves list and the graph stand past the screen's edges: the review brings them into
        # view, with no scrolling by the player.
        red = (200, 30, 30)

        def blunder_on_the_graph():
            shot = s.screenshot()
            return any(s.pixel(px, py, shot) == red for px in range(x + width - 300, x + width - 5, 2)
                       for py in range(y + 40, y + height - 20, 2))
        s.wait_for(blunder_on_the_graph, "the graph with the blunder of 3... Nf6", timeout=60)
        shot = s.screenshot()
        white_cells = max(sum(s.pixel(px, py, shot) == (255, 255, 255) for px in range(x + width - 280, x + width))
                          for py in range(y + 100, y + 400, 20))
        check(white_cells > 150, f"the moves list is not in view ({white_cells} white pixels)")
        s.keep_screenshot("small-screen-review")
        # The live analysis runs an engine; killed, the program takes it along.
        s.key("ctrl+shift+a")
        s.wait_for(lambda: subprocess.run(["pgrep", "-P", str(s.app.pid)], stdout=subprocess.PIPE,
                                          text=True).stdout.split(), "the analysis engine to start")
        engines = subprocess.run(["pgrep", "-P", str(s.app.pid)], stdout=subprocess.PIPE, text=True).stdout.split()
        s.app.kill()
        s.app.wait()

        def engines_gone():
            for pid in engines:
                try:
                    with open(f"/proc/{pid}/stat") as stat:
                        if stat.read().rsplit(")", 1)[1].split()[0] != "Z":
                            return False
                except FileNotFoundError:
                    pass
            return True
        s.wait_for(engines_gone, f"the engines {engines} to end with the program")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('review_on_a_small_screen')}")
        raise
    finally:
        s.close()


LIBRARY_PGN = """[Event "Linares"]
[Site "Linares"]
[Date "1994.02.25"]
[Round "1"]
[White "Kasparov, Garry"]
[Black "Shirov, Alexei"]
[Result "1-0"]

1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 e5 1-0

[Event "Club"]
[Site "?"]
[Date "2020.03.01"]
[Round "?"]
[White "Player, Ann"]
[Black "Player, Bob"]
[Result "0-1"]

1. d4 d5 2. c4 e6 0-1

[Event "Club"]
[Site "?"]
[Date "2020.03.08"]
[Round "?"]
[White "Player, Bob"]
[Black "Player, Ann"]
[Result "1/2-1/2"]

1. e4 e5 2. Nf3 Nc6 1/2-1/2
"""


def library_on_a_small_screen(program_dir, fixtures, artifacts, keep=False):
    """On a 1024 x 768 screen under openbox, by keys and the file dialog: a PGN file imported into
    the library through the Library window, a player's game found and opened on the board,
    stepped, the opening tree shown (the scroll area brings it into view) and its first move
    played on the board; the program folder unchanged until the game is copied to a slot, whose
    record file is then the import-pgn command's, byte for byte."""
    s = Session(program_dir, fixtures, artifacts, 1024, 768, window_manager=True)
    try:
        pgn = os.path.join(s.work, "games.pgn")
        with open(pgn, "w") as f:
            f.write(LIBRARY_PGN)
        folder_before = s.folder_files()
        s.start_app()
        _, (x, y, width, height) = maximised_frame(s)
        s.click((x + FRAME_MENU["Library"], y + 8))
        time.sleep(0.8)
        s.key("ctrl+i")
        s.wait_for(lambda: s.window_shown("^Import PGN Files into the Library"), "the file dialog")
        time.sleep(0.5)
        s.type_text(pgn)
        s.key("Return")
        s.answer("Return")  # "The import is done: 3 games imported, …"
        library = os.path.join(s.work, "data", "knightquill", "library", "library.sqlite")
        check(os.path.exists(library), "the library was not made in the player's data folder")
        # Kasparov's game: the player field, Down to the list, Return opens it on the board.
        s.key("alt+p")
        s.type_text("Kasparov")
        time.sleep(1.0)
        s.keep_screenshot("library-window-small-screen")
        s.key("Down")
        s.key("Return")
        s.wait_for(lambda: s.window_shown("Chess Board"), "the board window")
        time.sleep(0.8)
        ox, oy = x, y  # square_centre counts the frame's menu bar

        def squares():
            shot = s.screenshot()
            return {i: s.pixel(ox + square_centre(i)[0], oy + square_centre(i)[1], shot) for i in range(64)}
        start = squares()
        for i in range(16, 48):
            expected = BLACK if (i // 8 + i % 8) % 2 == 0 else BLUE
            check(start[i] == expected, f"square {i} should be empty at the library game's start")
        # Stepped to its end by keys in the moves list, and back.
        s.key("ctrl+l")
        s.key("End")
        time.sleep(0.3)
        end = squares()
        check(sum(start[i] != end[i] for i in range(64)) >= 8, "stepping to the end did not change the board")
        s.key("Home")
        time.sleep(0.3)
        check(squares() == start, "Home did not bring the board back to the game's start")
        folder_now = s.folder_files()
        check(folder_now == folder_before, "opening and stepping a library game changed the program folder")

        # The tree: Ctrl+T shows it and goes to it; the scroll area brings it into view.
        s.key("ctrl+t")
        time.sleep(1.0)
        # Its result bars in view: the dark part is Black's wins (d4 lost its one game as White).
        def tree_in_view():
            shot = s.screenshot()
            return any(s.pixel(px, py, shot) == (0x30, 0x30, 0x30) for px in range(x + width - 300, x + width, 2)
                       for py in range(y + 60, y + 300, 2))
        s.wait_for(tree_in_view, "the opening tree's result bars in view")
        s.keep_screenshot("opening-tree-small-screen")
        # The whole board in view beside it: the 64 squares of the game's start, found where the
        # window scrolled them to.
        def board_at(shot, dx, dy):
            return {i: s.pixel(ox - dx + square_centre(i)[0], oy - dy + square_centre(i)[1], shot) for i in range(64)}
        shot = s.screenshot()
        offsets = [(dx, dy) for dy in range(0, 80) for dx in range(0, 400)
                   if ox - dx + square_centre(0)[0] >= 0 and oy - dy + square_centre(63)[1] >= 0
                   and s.pixel(ox - dx + square_centre(27)[0], oy - dy + square_centre(27)[1], shot) == start[27]
                   and board_at(shot, dx, dy) == start]
        check(offsets, "the board is not wholly in view beside the opening tree")
        dx, dy = offsets[0]
        # Return plays the tree's first move (e4, two games of three) as a typed move: two squares change, in view.
        s.key("Return")
        time.sleep(0.5)
        journal = s.file("LastMove.dat")
        check(journal, "the move from the tree did not reach the journal")
        played = board_at(s.screenshot(), dx, dy)
        check(sum(played[i] != start[i] for i in range(64)) == 2, "the move from the tree is not seen on the board")

        # Copy to Record Slot…: the Games menu's fourth entry; slot 5, the title from the tags.
        s.click((x + BOARD_MENU["Games"], y + 8))
        for _ in range(4):
            s.key("Down")
        s.key("Return")
        s.wait_for(lambda: s.window_shown("^Knightquill$"), "the slot question")
        time.sleep(0.3)
        s.key("ctrl+a")
        s.type_text("5")
        s.key("Return")
        time.sleep(0.5)
        s.key("Return")  # the title as the tags make it
        s.answer("Return")  # "The game is now game 005 …"
        reference = os.path.join(s.work, "reference")
        shutil.copytree(program_dir, reference)
        subprocess.run(s.command[:1] + ["import-pgn", "--folder", reference, "--slot", "5", "--game", "1", pgn],
                       env=s.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(reference, "RF005.dat"), "rb") as f:
            check(s.file("RF005.dat") == f.read(), "the copied slot differs from import-pgn's record file")
        with open(os.path.join(reference, "GIndex.dat"), "rb") as f:
            check(s.file("GIndex.dat") == f.read(), "the copied slot's title differs from import-pgn's")
        s.click((x + BOARD_MENU["Exit"], y + 8))
        s.click((x + 116, y + 8))  # the Library window's Exit, after its Games and Sort menus
        s.click((x + FRAME_MENU["Exit"], y + 8))
        s.wait_for(lambda: s.app.poll() is not None, "the application to end")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('library_on_a_small_screen')}")
        print_program_output(s)
        raise
    finally:
        s.close()



PUZZLE_GAMES = """[Event "Club"]
[White "Me Player"]
[Black "Other"]
[Result "*"]

1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Nc3 g6 5. Qf3 Nd4 6. Qd1 d5 *
"""
PUZZLE_CSV = ("PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n"
              "00008,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3 e6e7 b2b1 b3c1 b1c1 h6c1,1913,75,94,"
              "6230,crushing hangingPiece long middlegame,https://lichess.org/787zsVup/black#48,\n"
              "0000D,5rk1/1p3ppp/pq3b2/8/8/1P1Q1N2/P4PPP/3R2K1 w - - 2 27,d3d6 f8d8 d6d8 f6d8,1426,500,2,0,"
              "advantage endgame short,https://lichess.org/F8M8OS71#53,\n")


def puzzles_by_mouse_and_keys(program_dir, fixtures, artifacts, keep=False):
    """On a 1024 x 768 screen under openbox: two published puzzles imported, then puzzles made from
    the library's game in the Puzzles window on Stockfish (the missed 4. Qxf7#); one solved by keys
    and the Move box, one failed by mouse, the made one solved by a drag and its game opened on the
    board at its position; the failed one then served again. Each attempt is in the library; the
    program folder is unchanged; Exit leaves no engine running."""
    s = Session(program_dir, fixtures, artifacts, 1024, 768, window_manager=True)
    try:
        pgn, csv = os.path.join(s.work, "games.pgn"), os.path.join(s.work, "puzzles.csv")
        with open(pgn, "w") as f:
            f.write(PUZZLE_GAMES)
        with open(csv, "w") as f:
            f.write(PUZZLE_CSV)
        for command in (["library", "import", pgn], ["puzzles", "import", csv]):
            subprocess.run(s.command[:1] + command, env=s.env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        library = os.path.join(s.work, "data", "knightquill", "library", "library.sqlite")

        def query(sql):
            with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as db:
                return db.execute(sql).fetchall()
        folder_before = s.folder_files()
        s.start_app()
        _, (x, y, width, height) = maximised_frame(s)
        s.click((x + FRAME_MENU["Puzzles"], y + 8))
        time.sleep(1.0)
        # The board's squares, 52 pixels, from the window's corner: the solver's side below.
        def centre(name, white_below):
            file, rank = ord(name[0]) - ord("a"), int(name[1]) - 1
            column, row = (file, 7 - rank) if white_below else (7 - file, rank)
            return x + 9 + 18 + column * 52 + 26, y + 28 + row * 52 + 26

        def man_on(name, white_below, test):
            return test(s.pixel(*centre(name, white_below)))
        s.wait_for(lambda: man_on("h6", True, is_white) and man_on("h8", True, is_yellow),
                   "the first puzzle, White to find Rxe7")
        s.keep_screenshot("puzzle-first")

        # Made in the window on Stockfish: the missed mate of the library's game.
        s.key("ctrl+shift+m")
        s.wait_for(lambda: query("SELECT count(*) FROM puzzle_runs") == [(1,)], "the puzzles made", timeout=HANG)
        check(query("SELECT moves, kind FROM puzzles WHERE game IS NOT NULL") == [("g8f6 h5f7", 2)],
              "the missed 4. Qxf7# was not made a puzzle")

        # By keys: the board (Ctrl+B), its cursor from e4 to e6, Space, to e7, Space; then the Move box.
        s.key("ctrl+b")
        for key in ("Up", "Up", "space", "Up", "space"):
            s.key(key)
        time.sleep(0.5)
        s.key("ctrl+m")
        s.type_text("Nc1")
        s.key("Return")
        time.sleep(0.5)
        s.type_text("h6c1")
        s.key("Return")
        s.wait_for(lambda: query("SELECT solved FROM attempts") == [(1,)], "the first puzzle solved")

        # The second, from Yellow's side: Qxb3 dragged is wrong.
        s.key("ctrl+n")
        s.wait_for(lambda: man_on("b6", False, is_yellow), "the second puzzle, Yellow below")
        s.drag_between(centre("b6", False), centre("b3", False))
        s.wait_for(lambda: query("SELECT count(*) FROM attempts WHERE solved = 0") == [(1,)], "the wrong move kept")
        s.keep_screenshot("puzzle-wrong")

        # The made one: Qxf7# dragged, then its game opened on the board (Ctrl+O).
        s.key("ctrl+n")
        s.wait_for(lambda: man_on("h5", True, is_white) and man_on("f6", True, is_yellow), "the made puzzle")
        s.drag_between(centre("h5", True), centre("f7", True))
        s.wait_for(lambda: query("SELECT count(*) FROM attempts WHERE solved = 1") == [(2,)], "the mate found")
        time.sleep(1.0)
        s.keep_screenshot("puzzle-solved-1024x768")
        s.key("ctrl+o")
        s.wait_for(lambda: s.window_shown("Chess Board"), "the board window")
        ox, oy = x, y
        s.wait_for(lambda: is_yellow(s.pixel(ox + square_centre(square_named("f6"))[0],
                                             oy + square_centre(square_named("f6"))[1])) and
                   is_white(s.pixel(ox + square_centre(square_named("h5"))[0],
                                    oy + square_centre(square_named("h5"))[1])),
                   "the game at the puzzle's position: after 3... Nf6")
        s.keep_screenshot("puzzle-source-game")

        # Back to the Puzzles window: the failed one is served again.
        s.click((x + BOARD_MENU["Exit"], y + 8))
        s.click((x + FRAME_MENU["Puzzles"], y + 8))
        time.sleep(0.8)
        s.key("ctrl+n")
        s.wait_for(lambda: man_on("b6", False, is_yellow) and man_on("d6", False, is_white),
                   "the failed puzzle served again")
        folder_now = s.folder_files()
        check(folder_now == folder_before, "the puzzles changed the program folder")
        engines = subprocess.run(["pgrep", "-P", str(s.app.pid)], stdout=subprocess.PIPE, text=True).stdout.split()
        s.click((x + 80, y + 8))  # the Puzzles window's Exit, after its Puzzles menu
        s.click((x + FRAME_MENU["Exit"], y + 8))
        s.wait_for(lambda: s.app.poll() is not None, "the application to end")
        for pid in engines:
            check(not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split()[2] == "Z",
                  f"the engine {pid} outlived the program")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('puzzles_by_mouse_and_keys')}")
        print_program_output(s)
        raise
    finally:
        s.close()


def game_against_stockfish(program_dir, fixtures, artifacts, keep=False):
    """A short game against Stockfish held to Elo 1,350 with a clock of 5 + 3: the first move
    dragged, the rest by keyboard alone (the dialog, the Move box, Take Back); the recording reads
    back as the game with the takeback left out, and Exit leaves no engine running."""
    s = Session(program_dir, fixtures, artifacts)
    try:
        open_board(s)
        s.click(RECORD_COMBO)
        s.key("Down")
        s.click(START_RECORDING)
        s.answer("Return")
        s.wait_for(lambda: s.file("RF000.dat") == b"", "the recording")
        s.click(MOVE_BOX)  # the keyboard to the board window, which no window manager gives it
        s.key("ctrl+g")
        s.wait_for(lambda: s.window_shown("^Play Against Engine$"), "the dialog")
        s.key("alt+s")
        s.key("ctrl+a")
        s.type_text("1350")
        s.key("alt+t")
        s.key("Down", "Down")  # 5 + 3
        s.key("Return")
        s.answer("Return")  # the name asked once a run: the login name offered
        TURNED[0] = True  # the player's White below
        s.wait_for(lambda: is_white(s.pixel(*square_centre(51))), "the board reset for the game")

        def records(count):
            return lambda: (s.file("RF000.dat") or b"").count(b"\n") >= 10 * count
        # e2-e4 with the mouse, once the engine has started: a drop before that is refused with
        # words on the status line and writes nothing, so it is simply made again.
        for _ in range(20):
            s.drag(51, 35)
            try:
                s.wait_for(records(1), "e2-e4 recorded", timeout=1.5)
                break
            except Failure:
                pass
        s.wait_for(records(2), "Stockfish's first reply", timeout=30)
        s.key("ctrl+m")
        s.type_text("Nf3")
        s.key("Return")
        s.wait_for(records(4), "Stockfish's second reply", timeout=30)
        s.key("ctrl+b")  # takes back Nf3 and the reply: two reverse records
        s.wait_for(records(6), "the takeback in the recording")
        s.key("ctrl+m")
        s.type_text("d4")
        s.key("Return")
        s.wait_for(records(8), "Stockfish's reply to d4", timeout=30)
        s.keep_screenshot("game-against-stockfish")

        exported = subprocess.run(s.command + ["export-pgn", "--folder", s.folder, "0"], env=s.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        check(exported.returncode == 0, f"export-pgn failed: {exported.stderr}")
        text = exported.stdout
        check("1. e4 " in text and " 2. d4 " in text and "taken back" in text and "Nf3" in text,
              f"the recording does not read as e4 ... d4 with the takeback left out:\n{text}")

        # Take Back, then Cancel Last Move: the board shows the position before the takeback,
        # square by square (it once brought back a piece taken back, beside its twin).
        def squares():
            shot = s.screenshot()
            return [s.pixel(*square_centre(i), shot) for i in range(64)]
        time.sleep(0.5)
        before_takeback = squares()
        s.key("ctrl+b")
        s.wait_for(records(10), "the second takeback in the recording")
        time.sleep(0.3)
        check(squares() != before_takeback, "the takeback did not change the board")
        s.click(CANCEL)
        time.sleep(0.5)
        check(squares() == before_takeback, "Cancel Last Move after Take Back shows a position that never was")
        engines = subprocess.run(["pgrep", "-P", str(s.app.pid)], stdout=subprocess.PIPE, text=True).stdout.split()
        check(engines, "no engine runs during the game")

        # Resign by keys, the message answered, and a new game at once from the keyboard: the
        # board window stays shown (it once went to the Welcome window while the new game's clock
        # ran unseen).
        s.menu(BOARD_MENU, "Games")
        s.key("Up", "Up", "Return")  # Resign: from no entry, Up is the last (Hint), then the one above
        s.answer("Return")  # "Resign this game?"
        s.answer("Return")  # the end's message
        TURNED[0] = False
        s.wait_for(lambda: is_white(s.pixel(*square_centre(square_named("a2")))), "the board turned back after the game")
        s.click(MOVE_BOX)  # the keyboard back to the frame, which no window manager gives it here
        s.key("ctrl+g")
        s.wait_for(lambda: s.window_shown("^Play Against Engine$"), "the dialog of the second game")
        s.key("Return")
        TURNED[0] = True
        s.wait_for(lambda: is_white(s.pixel(*square_centre(51))), "the board reset for the second game")
        time.sleep(1.0)
        check(s.pixel(640, 600) != CYAN and is_white(s.pixel(*square_centre(51))),
              "the board window is not shown during the second game")
        s.keep_screenshot("second-game")
        engines += subprocess.run(["pgrep", "-P", str(s.app.pid)], stdout=subprocess.PIPE, text=True).stdout.split()

        # The moves list is this game's score sheet, a move listed as it is made: the first row's
        # White and Yellow cells, empty at the start, hold text once each side has moved.
        def first_row():
            shot = s.screenshot()
            return [written(s, shot, MOVES_CELLS[column]) for column in ("White", "Yellow")]
        check(first_row() == [False, False], "the moves list of the new game is not empty")
        s.key("ctrl+m")
        s.type_text("e4")
        s.key("Return")
        s.wait_for(lambda: first_row()[0], "e4 in the moves list", timeout=HANG)
        s.wait_for(lambda: first_row() == [True, True], "Stockfish's reply in the moves list", timeout=HANG)
        time.sleep(0.5)
        # Resigned, Ctrl+R reviews this game: the graph of its positions comes into view.
        s.menu(BOARD_MENU, "Games")
        s.key("Up", "Up", "Return")
        s.answer("Return")
        s.answer("Return")
        TURNED[0] = False
        s.click(MOVE_BOX)
        s.key("ctrl+r")

        def graph_drawn():
            shot = s.screenshot()
            seen = {s.pixel(px, py, shot) for px in range(980, s.width - 20, 3) for py in range(40, s.height - 20, 3)}
            return (40, 40, 44) in seen and (235, 235, 235) in seen
        s.wait_for(graph_drawn, "the review's graph of the game just played", timeout=HANG)
        s.keep_screenshot("second-game-reviewed")
        s.menu(BOARD_MENU, "Exit")
        s.menu(FRAME_MENU, "Exit")
        s.wait_for(lambda: s.app.poll() is not None, "the application to end")
        for pid in engines:
            check(not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0]
                  == "Z", f"the engine {pid} outlived the program")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('game_against_stockfish')}")
        raise
    finally:
        s.close()


def open_board(s):
    """Starts the program and opens the board window from the frame's Start."""
    s.start_app()
    s.menu(FRAME_MENU, "Start")
    s.wait_for(lambda: s.pixel(640, 600) != CYAN, "the board window")
    time.sleep(0.5)


def square_named(name):
    """The index of a square given as "e4": White stands at the top, files from h on the left."""
    return (8 - int(name[1])) * 8 + (ord("h") - ord(name[0]))


def empty_shade(i):
    return BLACK if (i // 8 + i % 8) % 2 == 0 else BLUE


def en_passant_against_a_scripted_engine(program_dir, fixtures, artifacts, keep=False, fake=None, legal_moves=None):
    """A scripted engine (a real one cannot be made to) takes en passant after 1. a3 e5 2. a4 e4
    3. d4; Cancel Last Move then shows the position before that move, square by square: both
    pawns of the capture back where they stood (it once brought back only the taken pawn)."""
    s = Session(program_dir, fixtures, artifacts, env={"FAKEUCI_SCRIPT": "e7e5 e5e4 e4d3",
                                                       "FAKEUCI_MOVES": legal_moves})
    try:
        engine = os.path.join(s.work, "scripted-engine")
        with open(engine, "w") as f:
            f.write(f"#!/bin/sh\nexec python3 '{fake}' normal\n")
        os.chmod(engine, 0o755)
        open_board(s)
        s.click(MOVE_BOX)
        s.key("ctrl+g")
        s.wait_for(lambda: s.window_shown("^Play Against Engine$"), "the dialog")
        s.key("alt+e")
        s.key("ctrl+a")
        s.type_text(engine)
        s.key("Return")
        s.answer("Return")  # the name asked once a run
        TURNED[0] = True
        # The engine's steps are bounded by what only a hang reaches: under the sanitizers, on a
        # loaded machine, a scripted reply has taken over 10 s.
        s.wait_for(lambda: is_white(s.pixel(*square_centre(51))), "the board reset for the game", timeout=HANG)

        def squares():
            shot = s.screenshot()
            return [s.pixel(*square_centre(i), shot) for i in range(64)]
        e4, d4, d3, d2 = (square_named(name) for name in ("e4", "d4", "d3", "d2"))
        for move, reply in (("a3", "e5"), ("a4", "e4")):
            s.key("ctrl+m")
            s.type_text(move)
            s.key("Return")
            # A move typed before the engine has started is refused and stays in the box: Return
            # again until it is played.
            for _ in range(HANG):
                if not is_white(s.pixel(*square_centre(square_named(move[0] + "2")))):
                    break
                s.key("ctrl+m", "Return")
                time.sleep(1)
            s.wait_for(lambda: is_yellow(s.pixel(*square_centre(square_named(reply)))), f"the engine's {reply}", timeout=HANG)
        time.sleep(0.3)
        before = squares()
        s.key("ctrl+m")
        s.type_text("d4")
        s.key("Return")
        s.wait_for(lambda: is_yellow(s.pixel(*square_centre(d3))), "the engine's en passant e4xd3", timeout=HANG)
        time.sleep(0.3)
        taken = squares()
        check(taken[d4] == empty_shade(d4) and taken[e4] == empty_shade(e4), "the en passant left a pawn standing")
        for press in range(2):  # a second press shows the same
            s.click(CANCEL)
            time.sleep(0.5)
            now = squares()
            wrong = [i for i in range(64) if i not in (d2, d4) and now[i] != before[i]]
            check(not wrong and now[d2] == empty_shade(d2) and is_white(now[d4]),
                  f"Cancel Last Move after the en passant does not show the position after 3. d4 "
                  f"(squares {wrong} differ)")
        s.keep_screenshot("cancel-after-en-passant")
        s.menu(BOARD_MENU, "Exit")
        s.menu(FRAME_MENU, "Exit")
        s.wait_for(lambda: s.app.poll() is not None, "the application to end")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('en_passant_against_a_scripted_engine')}")
        raise
    finally:
        s.close()


def analysis_by_keyboard(program_dir, fixtures, artifacts, keep=False, set_clipboard=None):
    """On a 1024 x 768 screen under openbox, by keys alone: a FEN pasted from the clipboard, a
    line played from it, a variation and a comment added in the analysis, the analysis saved to
    the library and exported; pgn-extract reads the export and the library's own export of the
    game with nothing to say, and both hold the variation and the comment. The program folder is
    never touched."""
    s = Session(program_dir, fixtures, artifacts, 1024, 768, window_manager=True)
    owner = None
    try:
        fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
        owner = subprocess.Popen([set_clipboard, fen], env=s.env, stderr=subprocess.DEVNULL)
        folder_before = s.folder_files()
        s.start_app()
        _, (x, y, width, height) = maximised_frame(s)
        s.click((x + FRAME_MENU["Start"], y + 8))
        s.wait_for(lambda: s.window_shown("Chess Board"), "the board window")
        time.sleep(0.8)
        s.click((x + MOVE_BOX[0], y + MOVE_BOX[1]))  # the keyboard to the board window
        s.key("ctrl+l")  # out of the Move box, whose Ctrl+V pastes into itself
        s.key("ctrl+v")
        time.sleep(0.5)
        s.key("ctrl+j")  # the analysis, its list taking the keyboard
        time.sleep(0.5)
        for move in ("Bb5", "a6", "Ba4"):
            s.key("ctrl+m")
            s.type_text(move)
            s.key("Return")
            time.sleep(0.3)
        # Back to the start in the list, and 3. Bc4 instead of 3. Bb5: a variation.
        s.key("ctrl+l")
        s.key("Home")
        s.key("ctrl+m")
        s.type_text("Bc4")
        s.key("Return")
        time.sleep(0.3)
        s.key("ctrl+l")
        s.key("Return")  # a comment after 3. Bc4
        s.wait_for(lambda: s.window_shown("^Knightquill$"), "the comment's question")
        time.sleep(0.3)
        s.type_text("the Italian instead")
        s.key("Return")
        time.sleep(0.3)
        s.key("1")  # marked !
        time.sleep(0.3)
        s.keep_screenshot("analysis-small-screen")
        s.key("ctrl+s")
        library = os.path.join(s.work, "data", "knightquill", "library", "library.sqlite")
        s.wait_for(lambda: os.path.exists(library), "the library made by the save")
        time.sleep(1.0)
        exported = os.path.join(s.work, "analysis.pgn")
        s.key("ctrl+shift+s")
        s.wait_for(lambda: s.window_shown("^Export Analysis to PGN"), "the file dialog")
        time.sleep(0.5)
        s.type_text(exported)
        s.key("Return")
        s.wait_for(lambda: os.path.exists(exported), "the exported analysis")
        from_library = os.path.join(s.work, "library.pgn")
        subprocess.run(s.command[:1] + ["library", "export", "-o", from_library], env=s.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        extract = shutil.which("pgn-extract") or "/usr/games/pgn-extract"
        for path in (exported, from_library):
            log = path + ".log"
            kept = subprocess.run([extract, "-s", "-l", log, path], stdout=subprocess.PIPE, check=True,
                                  text=True).stdout
            with open(log) as f:
                check(f.read().strip() == "", f"pgn-extract could not read all of {path}")
            text = " ".join(kept.split()).replace("{ ", "{").replace(" }", "}")  # pgn-extract pads comments
            check('[FEN "' + fen + '"]' in kept, f"{path} does not start from the pasted position:\n{kept}")
            check("3. Bb5 (3. Bc4 $1 {the Italian instead}) 3... a6 4. Ba4" in text,
                  f"{path} does not hold the variation and its comment:\n{kept}")
        folder_now = s.folder_files()
        check(folder_now == folder_before, "the analysis changed the program folder")
        # Saved and exported: Exit asks nothing.
        s.click((x + BOARD_MENU["Exit"], y + 8))
        s.click((x + FRAME_MENU["Exit"], y + 8))
        s.wait_for(lambda: s.app.poll() is not None, "the application to end")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('analysis_by_keyboard')}")
        print_program_output(s)
        raise
    finally:
        if owner and owner.poll() is None:
            owner.kill()
            owner.wait()
        s.close()


def rgb_of(path, size):
    """The pixels of a picture file, scaled to size x size (ImageMagick)."""
    return subprocess.run(["convert", path, "-resize", f"{size}x{size}!", "-depth", "8", "rgb:-"],
                          stdout=subprocess.PIPE, check=True).stdout


def edge_width(pixels, size):
    """The mean width in pixels of the piece's edges: along each row, a run of pixels whose
    brightness keeps climbing or falling, by more than a quarter of the range in all."""
    widths = []
    for y in range(size):
        row = [sum(pixels[(y * size + x) * 3:(y * size + x) * 3 + 3]) / 3 for x in range(size)]
        x = 0
        while x < size - 1:
            direction = (row[x + 1] > row[x]) - (row[x + 1] < row[x])
            end = x
            while end < size - 1 and ((row[end + 1] > row[end]) - (row[end + 1] < row[end])) == direction != 0 and \
                    abs(row[end + 1] - row[end]) > 2:
                end += 1
            if direction and abs(row[end] - row[x]) > 64:
                widths.append(end - x)
            x = max(end, x + 1)
    return sum(widths) / len(widths) if widths else 0


def crisp_at_twice_the_scale(program_dir, fixtures, artifacts, keep=False):
    """At a device-pixel ratio of 2 the board shows the pictures drawn at twice the size: the
    pieces' edges are as narrow in screen pixels as in the 1x picture, not twice as wide."""
    s = Session(program_dir, fixtures, artifacts, 2 * WIDTH, 2 * HEIGHT, env={"QT_SCALE_FACTOR": "2"})
    try:
        s.start_app()
        s.click((2 * FRAME_MENU["Start"], 16))
        s.click((2 * RESET[0], 2 * RESET[1]))
        x, y, w, _ = (2 * v for v in square_rect(4))  # the Yellow king on a black square
        s.wait_for(lambda: is_yellow(s.pixel(x + w // 2, y + w // 2 + 10)), "the board at twice the scale")
        time.sleep(0.3)
        shot = s.screenshot()
        if keep:
            s.keep_screenshot("twice-the-scale")
        shown = b"".join(shot[((y + row) * s.width + x) * 3:((y + row) * s.width + x + w) * 3] for row in range(w))
        picture = os.path.join(program_dir, "KYB.jpg")
        sharp = edge_width(rgb_of(picture, 67), 67)
        upscaled = edge_width(rgb_of(picture, 2 * 67), 2 * 67)
        on_screen = edge_width(shown, w)
        print(f"edge widths: 1x picture {sharp:.2f} px, 1x picture at twice the size {upscaled:.2f} px, "
              f"screen at 200% {on_screen:.2f} px")
        check(upscaled > 1.4 * sharp, "the measure does not tell a stretched picture from a sharp one")
        check(on_screen < 1.25 * sharp, f"the pieces at 200% have edges {on_screen:.2f} px wide, the 1x picture's "
              f"are {sharp:.2f} px: the picture is stretched")
        s.close()
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('crisp_at_twice_the_scale')}")
        s.close()
        raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--keep-screenshots", action="store_true", help="also keep screenshots of a run that passes")
    parser.add_argument("--fake-engine", required=True, help="the scripted UCI engine")
    parser.add_argument("--legal-moves", required=True, help="the program that gives it the legal moves")
    parser.add_argument("--set-clipboard", required=True, help="the program that puts text on the clipboard")
    parser.add_argument("--only", help="run only this scenario of its own screen (a function's name), to look at it")
    args = parser.parse_args()
    # Each run keeps its screenshots in a folder of its own, so a rerun never deletes a failure's.
    args.artifacts = os.path.join(args.artifacts, time.strftime("%Y%m%d-%H%M%S") + f"-{os.getpid()}")

    scenarios = [starting_position, record_worked_example, short_game_and_playback, pause_during_playback,
                 step_through_the_game, every_window]
    own_screens = [under_a_window_manager, crisp_at_twice_the_scale, review_on_a_small_screen,
                   library_on_a_small_screen, game_against_stockfish, en_passant_against_a_scripted_engine,
                   analysis_by_keyboard, puzzles_by_mouse_and_keys]
    if args.only:
        scenarios = []
        own_screens = [scenario for scenario in own_screens if scenario.__name__ == args.only]
        if not own_screens:
            parser.error(f"no scenario of its own screen is called {args.only}")
    failed = False
    session = Session(args.program_dir, args.fixtures, args.artifacts) if scenarios else None
    try:
        if session:
            session.start_app()
        for scenario in scenarios:
            started = time.monotonic()
            try:
                scenario(session)
                print(f"PASS {scenario.__name__} ({time.monotonic() - started:.1f} s)")
            except Exception as error:  # keep what the screen showed, then stop: later scenarios build on it
                failed = True
                shot = session.keep_screenshot(scenario.__name__)
                print(f"FAIL {scenario.__name__}: {error}")
                traceback.print_exc()
                print(f"screenshot of the failure: {shot}")
                print_program_output(session)
                break
        if session and not failed:
            session.menu(FRAME_MENU, "Exit")
            session.wait_for(lambda: session.app.poll() is not None, "the application to end")
    finally:
        if session:
            session.close()
    for scenario in own_screens:
        if failed:
            break
        started = time.monotonic()
        try:
            if scenario is en_passant_against_a_scripted_engine:
                scenario(args.program_dir, args.fixtures, args.artifacts, args.keep_screenshots, args.fake_engine,
                         args.legal_moves)
            elif scenario is analysis_by_keyboard:
                scenario(args.program_dir, args.fixtures, args.artifacts, args.keep_screenshots, args.set_clipboard)
            else:
                scenario(args.program_dir, args.fixtures, args.artifacts, args.keep_screenshots)
            print(f"PASS {scenario.__name__} ({time.monotonic() - started:.1f} s)")
        except Exception as error:
            failed = True
            print(f"FAIL {scenario.__name__}: {error}")
            traceback.print_exc()
    if failed:
        print(f"screenshots kept in {args.artifacts}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
