"""Runs a program for a test with a bound that only a hang reaches.

A test must not depend on the machine's speed: a loaded 2-core machine under the sanitizers runs
the program many times slower than a quiet one, so the bound is far past any honest run, and
reaching it is a result like any other (a FAIL line), not a traceback that ends the test."""

import subprocess

HANG_SECONDS = 1200


def run(command, timeout=HANG_SECONDS, **options):
    """subprocess.run with stdout and stderr captured unless given; a run past `timeout` is
    killed and comes back with returncode None and the bound said on its standard error."""
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    try:
        return subprocess.run(command, timeout=timeout, **options)
    except subprocess.TimeoutExpired as expired:
        return subprocess.CompletedProcess(command, None, expired.stdout or b"",
                                           (expired.stderr or b"") + b"\n(no end after %d s: killed as hung)" % timeout)


def communicate(process, timeout=HANG_SECONDS):
    """Popen.communicate under the same bound: (stdout, stderr), the process killed past it."""
    try:
        return process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        return out or b"", (err or b"") + b"\n(no end after %d s: killed as hung)" % timeout
