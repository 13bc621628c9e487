#!/usr/bin/python3
"""The memo editor in the quilvara program on a pseudo-terminal (tmux, 80x25).

Opens a title for editing, presses Ctrl-Home on its comments, types a paragraph long
enough to wrap, saves with Ctrl-K D and the record with Ctrl-W, quits, and reads the
comments back with an independent dBASE reader (dbfread): the new text is there and
the old copy of the memo counts as wasted space in the memo file's header.

usage: memo_e2e.py QUILVARA QUILVARA_TOOL SOURCE_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

QUILVARA, TOOL, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
SESSION = "qv-memo-e2e-%d" % os.getpid()
FAILURES = []
WORDS = ("the memo editor wraps this sentence at the right margin while it is typed "
         "and keeps every word")


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def tmux(*args, capture=False):
    return subprocess.run(["tmux", *args], check=False, text=True,
                          stdout=subprocess.PIPE if capture else None).stdout


def screen():
    return tmux("capture-pane", "-t", SESSION, "-p", capture=True) or ""


def wait_for(text, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        if text in screen():
            return True
        time.sleep(0.05)
    print(screen())
    check(False, "screen never showed %r" % text)
    return False


def send(*keys, pause=0.12, literal=False):
    for k in keys:
        if literal:
            tmux("send-keys", "-t", SESSION, "-l", k)
        else:
            tmux("send-keys", "-t", SESSION, k)
        time.sleep(pause)


def memo_header(path):
    with open(path, "rb") as f:
        head = f.read(36)
    return struct.unpack_from("<I", head, 0)[0], struct.unpack_from("<I", head, 32)[0]


def main():
    import dbfread
    d = tempfile.mkdtemp(prefix="qv-memo-e2e-")
    try:
        env = dict(os.environ, QV_BUILD_DIR=os.path.dirname(os.path.dirname(TOOL)))
        subprocess.run([os.path.join(SOURCE, "tools", "make-sample.sh"), d], check=True,
                       env=env, stdout=subprocess.DEVNULL)
        check(os.path.exists(os.path.join(d, "EDITOR.HLP")), "the help file is shipped")
        dbt = os.path.join(d, "PRGLIB.DBT")
        _, wasted_before = memo_header(dbt)
        dbf = os.path.join(d, "PRGLIB.DBF")
        first = min(dbfread.DBF(dbf, load=True), key=lambda r: (r["TITLE"].upper(), r["VERSION"]))
        status = os.path.join(d, "exit-status")
        cmd = "cd %s && %s; echo $? > %s; sleep 30" % (d, QUILVARA, status)
        tmux("new-session", "-d", "-s", SESSION, "-x", "80", "-y", "25", cmd)
        wait_for("MAIN MENU")
        send("T")
        wait_for("File: PRGLIB")
        send("E")
        wait_for("Enter the TITLE of the software program")
        for _ in range(17):
            send("Down", pause=0.05)
        wait_for("Press Ctrl-Home to edit comments")
        send("C-Home")
        wait_for(">> MEMO <<")
        # Ctrl-Q R: top of the text, Ctrl-Y empties its first line, then the paragraph.
        send("C-q", "r", "C-y")
        send(WORDS, literal=True, pause=0.5)
        time.sleep(0.5)
        text_screen = screen()
        check("keeps every word" in text_screen, "the end of the paragraph is on the screen")
        send("C-k", "d")
        wait_for("MEMO")
        send("C-w")
        time.sleep(0.5)
        # A second edit of the same memo: its first copy becomes wasted space.
        send("E")
        wait_for("Enter the TITLE of the software program")
        for _ in range(17):
            send("Down", pause=0.05)
        wait_for("Press Ctrl-Home to edit comments")
        send("C-Home")
        wait_for("keeps every word")
        send("C-q", "c", "End")
        send(" again", literal=True)
        send("C-k", "d")
        wait_for("MEMO")
        send("C-w")
        time.sleep(0.5)
        send("Escape")
        wait_for("MAIN MENU")
        send("Q")
        end = time.time() + 10
        while time.time() < end and not os.path.exists(status):
            time.sleep(0.05)
        tmux("kill-session", "-t", SESSION)

        again = [r for r in dbfread.DBF(dbf, load=True)
                 if r["TITLE"] == first["TITLE"] and r["VERSION"] == first["VERSION"]]
        check(len(again) == 1, "the title is still there")
        if again:
            comments = again[0]["COMMENTS"] or ""
            joined = " ".join(l.strip() for l in comments.replace("\r", "").split("\n") if l.strip())
            check((WORDS + " again") in joined, "dbfread reads the typed paragraph: %r" % comments[:200])
            lines = [l for l in comments.replace("\r", "").split("\n") if l]
            check(len(lines) >= 2 and all(len(l) < 70 for l in lines),
                  "the paragraph was wrapped before column 70: %r" % lines)
        _, wasted_after = memo_header(dbt)
        check(wasted_after > wasted_before, "the old copy counts as wasted space")
        r = subprocess.run([TOOL, "check", dbf], text=True, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
        check(r.returncode == 0, "quilvara-tool check PRGLIB: " + r.stdout.strip())
    finally:
        tmux("kill-session", "-t", SESSION)
        shutil.rmtree(d, ignore_errors=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
