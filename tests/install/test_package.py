#!/usr/bin/env python3
"""Builds the Debian package, lets Debian's own tools judge it, then unpacks it into a temporary
root and runs it there as a user who cannot write the program's folder: a move must land in that
user's data folder, and nothing beside the executable."""

import argparse
import gzip
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e  # noqa: E402


def run(*args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)


def check(condition, message):
    if not condition:
        raise e2e.Failure(message)


def judged(args, what):
    result = run(*args)
    check(result.returncode == 0, f"{what} refused the package:\n{result.stdout}")
    return result.stdout


def build_package(build):
    for old in os.listdir(os.path.join(build, "package")) if os.path.isdir(os.path.join(build, "package")) else []:
        if old.endswith(".deb"):
            os.remove(os.path.join(build, "package", old))
    result = run("cpack", "-G", "DEB", cwd=build)
    check(result.returncode == 0, f"cpack failed:\n{result.stdout}")
    debs = [f for f in os.listdir(os.path.join(build, "package")) if f.endswith(".deb")]
    check(len(debs) == 1, f"expected one package, found {debs}")
    return os.path.join(build, "package", debs[0])


def check_contents(deb, expected_files):
    arch = run("dpkg", "--print-architecture").stdout.strip()
    check(os.path.basename(deb) == f"knightquill_3.0.0_{arch}.deb", f"package name {os.path.basename(deb)}")
    files = sorted(line.split()[-1] for line in judged(["dpkg-deb", "-c", deb], "dpkg-deb").splitlines()
                   if not line.startswith("d"))
    with open(expected_files) as f:
        expected = f.read().split()
    check(files == expected, "the package's files differ from tests/install/package-files.txt:\n"
          + "\n".join(sorted(set(files) ^ set(expected))))
    control = judged(["dpkg-deb", "-f", deb], "dpkg-deb")
    fields = dict(line.split(": ", 1) for line in control.splitlines() if ": " in line and not line.startswith(" "))
    check(fields["Package"] == "knightquill" and fields["Version"] == "3.0.0", f"control fields:\n{control}")
    # Found by dpkg-shlibdeps in the binary: Qt's widgets and the C++ library, with versions.
    for library in ("libqt6widgets6 (>=", "libqt6gui6 (>=", "libqt6core6 (>=", "libstdc++6 (>=", "libc6 (>="):
        check(library in fields.get("Depends", ""), f"Depends lacks {library}: {fields.get('Depends')}")
    return fields


def check_no_build_paths(root, build, source):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            if path.endswith(".gz"):
                data = gzip.decompress(data)
            for where in {os.path.realpath(build), os.path.realpath(source)}:
                check(where.encode() not in data, f"{path} holds the build path {where}")


def run_as_a_player(root, fixtures, artifacts):
    """The unpacked program started through /usr/bin/knightquill by a user who cannot write
    /usr/lib/knightquill; one drag must write the journal in that user's own folder."""
    program_dir = os.path.join(root, "usr/lib/knightquill")
    home = tempfile.mkdtemp(prefix="knightquill-home-")
    os.chmod(root, 0o755)
    prefix = []
    if os.getuid() == 0:
        # Root writes anywhere: the player is the unprivileged "nobody".
        player = pwd.getpwnam("nobody")
        os.chown(home, player.pw_uid, player.pw_gid)
        prefix = ["setpriv", f"--reuid={player.pw_uid}", f"--regid={player.pw_gid}", "--clear-groups"]
    else:
        for folder, _, _ in os.walk(root):
            os.chmod(folder, 0o555)
    before = {name: os.stat(os.path.join(program_dir, name)).st_mtime_ns for name in os.listdir(program_dir)}
    runtime = os.path.join(home, "run")
    data = os.path.join(home, ".local/share/knightquill")
    s = e2e.Session(data, fixtures, artifacts, command=prefix + [os.path.join(root, "usr/bin/knightquill")],
                    env={"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                         "XDG_DATA_HOME": os.path.join(home, ".local/share")})
    try:
        os.makedirs(runtime, mode=0o700)
        if prefix:
            os.chown(runtime, pwd.getpwnam("nobody").pw_uid, pwd.getpwnam("nobody").pw_gid)
        s.start_app()
        s.menu(e2e.FRAME_MENU, "Start")
        s.click(e2e.RESET)
        s.wait_for(lambda: e2e.near(s.pixel(*e2e.square_centre(16)), e2e.BLACK), "the board after Reset Board")
        # The pictures come from the program's folder: the board shows the Yellow pawns.
        check(e2e.is_yellow(s.pixel(*e2e.square_centre(9))), "the board shows no pictures")
        check(s.file("GIndex.dat") == open(os.path.join(program_dir, "GIndex.dat"), "rb").read(),
              "the player's folder was not given the default game index")
        s.drag(9, 17)
        s.wait_for(lambda: len(s.file("LastMove.dat") or b"") >= 64, "the journal in the player's folder")
        check(s.file("LastMove.dat") == s.fixture("journal-worked-example.dat"),
              "the player's LastMove.dat does not hold the worked example's record")
        check(e2e.is_yellow(s.pixel(*e2e.square_centre(17))), "the pawn does not show on square 17")
        s.menu(e2e.BOARD_MENU, "Exit")
        s.menu(e2e.FRAME_MENU, "Exit")
        s.wait_for(lambda: s.app.poll() is not None, "the application to end")
        after = {name: os.stat(os.path.join(program_dir, name)).st_mtime_ns for name in os.listdir(program_dir)}
        check(after == before, f"the program's folder changed: {sorted(set(after) ^ set(before))}")
        owner = os.stat(os.path.join(data, "LastMove.dat")).st_uid
        check(owner == (pwd.getpwnam("nobody").pw_uid if prefix else os.getuid()), "the journal's owner")

        # A command whose player's folder cannot be made says so and stops, rather than work on
        # the installation's folder.
        blocked = os.path.join(home, "not-a-folder")
        with open(blocked, "w") as f:
            f.write("a file where the data folder should be")
        done = subprocess.run(prefix + [os.path.join(root, "usr/bin/knightquill"), "check"],
                              env={"HOME": home, "XDG_DATA_HOME": blocked, "PATH": os.environ.get("PATH", "")},
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        check(done.returncode == 2 and b"could not be made" in done.stderr,
              f"check with an unusable player's folder: exit {done.returncode}, {done.stderr[:200]!r}")
        after = {name: os.stat(os.path.join(program_dir, name)).st_mtime_ns for name in os.listdir(program_dir)}
        check(after == before, "the command changed the program's folder")
    except Exception:
        print(f"screenshot of the failure: {s.keep_screenshot('package')}")
        raise
    finally:
        s.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    root = tempfile.mkdtemp(prefix="knightquill-root-")
    try:
        deb = build_package(args.build)
        check_contents(deb, os.path.join(here, "package-files.txt"))
        print("PASS file list and control fields")
        lintian = judged(["lintian", "--fail-on", "error,warning", deb], "lintian")
        print("PASS lintian: " + (lintian.strip().replace("\n", "; ") or "nothing to say"))
        judged(["dpkg-deb", "-x", deb, root], "dpkg-deb -x")
        judged(["appstreamcli", "validate", "--no-net",
                os.path.join(root, "usr/share/metainfo/org.example.knightquill.metainfo.xml")], "appstreamcli")
        entry = os.path.join(root, "usr/share/applications/knightquill.desktop")
        judged(["desktop-file-validate", entry], "desktop-file-validate")
        check("Exec=/usr/bin/knightquill\n" in open(entry).read(), "the menu entry does not start /usr/bin/knightquill")
        page = run("man", "-l", os.path.join(root, "usr/share/man/man1/knightquill.1.gz"),
                   env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0", PAGER="cat"))
        check(page.returncode == 0 and "knightquill - record chess games" in page.stdout and
              "export-pgn" in page.stdout, f"man -l:\n{page.stdout}")
        print("PASS appstreamcli, desktop-file-validate, man -l")
        check_no_build_paths(root, args.build, args.source)
        print("PASS no build paths in the package")
        run_as_a_player(root, os.path.join(here, "..", "data"), os.path.join(args.artifacts, "package"))
        print("PASS a player who cannot write /usr/lib/knightquill records into ~/.local/share/knightquill")
    except e2e.Failure as error:
        print(f"FAIL {error}")
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
