#!/usr/bin/python3
"""End-to-end checks of the quilvara program on a pseudo-terminal.

The program runs inside tmux at 80x25; keys are sent with tmux send-keys, so they arrive
as a terminal sends them (escape sequences for the arrows, F9, F10, Ctrl-Home ...), and
the screen is read back with capture-pane. The tables are then read by an independent
dBASE reader (dbfread) and checked with quilvara-tool.

usage: catalogue_e2e.py SCENARIO QUILVARA QUILVARA_TOOL SOURCE_DIR
scenarios: session, missing-table, fatal-error, small-terminal

The helpers (check, tmux, screen, wait_for, send, press, start, exit_status,
edit_title_comments, library_report_to_file, run_in_fresh_directory) can be imported by other end-to-end scripts; set the module's
QUILVARA (the program start() runs) first.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

QUILVARA = TOOL = SOURCE = ""
SESSION = "qv-e2e-%d" % os.getpid()
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def tmux(*args, capture=False):
    quiet = args[0] == "kill-session"  # the session may have ended with the program
    return subprocess.run(["tmux", *args], check=False, text=True,
                          stdout=subprocess.PIPE if capture else None,
                          stderr=subprocess.DEVNULL if quiet else None).stdout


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


def send(*keys, pause=0.12):
    # A lone Esc is told from the start of a key sequence by a short silence, so every
    # key is followed by a pause.
    for k in keys:
        if len(k) > 1 and k.isprintable() and k not in KEY_NAMES:
            tmux("send-keys", "-t", SESSION, "-l", k)
        else:
            tmux("send-keys", "-t", SESSION, k)
        time.sleep(pause)


def press(*names, pause=0.12, target=None):
    """Keys by their tmux names (C-q, F3 ...), as the terminal sends them, each followed
    by a pause; unlike send(), a name is never typed as text. target: a window of the
    session other than the current one (e.g. SESSION + ":0")."""
    for n in names:
        tmux("send-keys", "-t", target or SESSION, n)
        time.sleep(pause)


KEY_NAMES = {"Enter", "Escape", "Down", "Up", "Left", "Right", "Home", "End", "PageUp",
             "PageDown", "F9", "F10", "C-w", "C-y", "C-Home", "C-End", "Space", "Tab"}


def start(directory, *params, cols=80, rows=25):
    status = os.path.join(directory, "exit-status")
    cmd = "cd %s && %s %s; echo $? > %s; sleep 30" % (
        directory, QUILVARA, " ".join(params), status)
    tmux("new-session", "-d", "-s", SESSION, "-x", str(cols), "-y", str(rows), cmd)
    return status


def exit_status(path, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read().strip()
            if text:
                return int(text)
        time.sleep(0.05)
    return None


def make_sample(directory):
    env = dict(os.environ, QV_BUILD_DIR=os.path.dirname(os.path.dirname(TOOL)))
    subprocess.run([os.path.join(SOURCE, "tools", "make-sample.sh"), directory], check=True,
                   env=env, stdout=subprocess.DEVNULL)


TABLE_INDEXES = {"CATEGORY": ["CATEGORY.IND"],
                 "PRGLIB": ["PRGLIB.IND", "CATSORT.IND", "VENDOR.IND", "DISKID.IND", "TPUB.IND"],
                 "PUBLISH": ["PUBLISH.IND"]}


def tool_check(directory):
    """quilvara-tool check of each table with its memo file and the indexes on it."""
    for t, indexes in TABLE_INDEXES.items():
        present = [os.path.join(directory, i) for i in indexes
                   if os.path.exists(os.path.join(directory, i))]
        r = subprocess.run([TOOL, "check", os.path.join(directory, t + ".DBF"), *present],
                           text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(r.returncode == 0 and r.stdout.rstrip().endswith(": ok"),
              "quilvara-tool check %s: %s" % (t, r.stdout.strip()))


def records(path):
    import dbfread
    return list(dbfread.DBF(path, char_decode_errors="replace", load=True))


def first_title(dbf):
    """The record the titles' screen opens on: the first in title order."""
    return min(records(dbf), key=lambda r: (r["TITLE"].upper(), r["VERSION"]))


def same_title(dbf, title):
    """The records of the table that have the title and version of `title`."""
    return [r for r in records(dbf)
            if r["TITLE"] == title["TITLE"] and r["VERSION"] == title["VERSION"]]


def save_record_and_quit(status):
    """On a record's edit form: saves the record (Ctrl-W), leaves the record screen, ends
    the program from the main menu, checks the normal end and ends the tmux session."""
    send("C-w")
    time.sleep(0.5)
    send("Escape")
    wait_for("MAIN MENU")
    send("Q")
    check(exit_status(status) == 0, "a normal end")
    tmux("kill-session", "-t", SESSION)


def edit_memo_field(downs, first_help=None, memo_help=None):
    """On a record screen: starts editing the record shown, steps down `downs` fields to
    its memo field and presses Ctrl-Home there; waits for the help lines given."""
    send("E")
    if first_help:
        wait_for(first_help)
    for _ in range(downs):
        send("Down", pause=0.05)
    if memo_help:
        wait_for(memo_help)
    send("C-Home")


def edit_title_comments():
    """On the titles' record screen: the comments, the form's last field."""
    edit_memo_field(17, "Enter the TITLE of the software program",
                    "Press Ctrl-Home to edit comments")


def library_report_to_file(directory, name="listing"):
    """On the titles' record screen: Report -> "Library by Title" -> File, a name without
    extension; back on the record screen, gives the text of NAME.TXT ("" when missing)."""
    send("R")
    wait_for("REPORTS")
    wait_for("Library by Title")
    send("L")
    wait_for("Send report to:")
    send("F")
    wait_for("Enter report file name:")
    send(name, "Enter")
    wait_for("Next Previous Top Bottom")
    path = os.path.join(directory, name.upper() + ".TXT")
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("cp437")


INDEXES = ["CATEGORY.IND", "PRGLIB.IND", "CATSORT.IND", "VENDOR.IND", "DISKID.IND",
           "TPUB.IND", "PUBLISH.IND"]


def session(d):
    make_sample(d)
    categories_before = len(records(os.path.join(d, "CATEGORY.DBF")))
    titles_before = len(records(os.path.join(d, "PRGLIB.DBF")))
    status = start(d)
    wait_for("MAIN MENU")
    for f in INDEXES:
        check(os.path.exists(os.path.join(d, f)), "start-up built " + f)
    # Each record screen.
    for key, name in (("C", "File: CATEGORY"), ("P", "File: PUBLISH"), ("T", "File: PRGLIB")):
        send(key)
        wait_for(name)
        wait_for("Next Previous Top Bottom")
        if key != "T":
            send("Escape")
            wait_for("MAIN MENU")
    # A new title with a new category added from the F9 list.
    send("A")
    wait_for("Enter the TITLE of the software program")
    send("Zylophone Pro", "Enter", "Down", "Down")
    wait_for("Enter a 2 character category code")
    send("F9")
    wait_for("Codes")
    send("Escape")
    wait_for("Add a new category now?")
    send("Y")
    wait_for("Add Category")
    send("zq", "Zany quirks", "Enter")
    time.sleep(0.3)
    send("C-w")
    wait_for("Total Records:   %d" % (titles_before + 1))
    # Find it by a lower-case beginning.
    send("F")
    wait_for("Enter TITLE to find:")
    send("zylo", "Enter")
    wait_for("Title...........:Zylophone Pro")
    check("Zany quirks" in screen(), "the new category's description is shown")
    # Delete and clean it.
    send("D")
    wait_for("DELETED")
    send("C")
    wait_for("Remove all records marked as deleted?")
    send("Y")
    wait_for("Total Records:   %d" % titles_before)
    # Edit the first category's description.
    send("Escape")
    wait_for("MAIN MENU")
    send("C")
    wait_for("File: CATEGORY")
    send("E", "Down", "C-y", "Bookkeeping", "Enter")
    time.sleep(0.3)
    send("Escape")
    wait_for("MAIN MENU")
    # The first publisher's notes, edited in the memo editor through Ctrl-Home.
    send("P")
    wait_for("File: PUBLISH")
    edit_memo_field(13)
    wait_for("Press CTRL-END to save & quit")
    send("Call before ten. ", "C-End")
    time.sleep(0.3)
    send("C-w")
    time.sleep(0.3)
    send("Escape")
    wait_for("MAIN MENU")
    # Reindex the titles and pack the comments file.
    send("D")
    wait_for("DATA FILES")
    send("I")
    wait_for("Are You Sure?")
    send("Y")
    wait_for("Rebuild corrupted indexes")
    send("K")
    wait_for("% of the comments file is wasted space. Pack comments?")
    send("Y")
    time.sleep(0.5)
    send("Q")
    wait_for("MAIN MENU")
    send("Q")
    check(exit_status(status) == 0, "a normal end exits with status 0")
    tmux("kill-session", "-t", SESSION)

    cats = records(os.path.join(d, "CATEGORY.DBF"))
    titles = records(os.path.join(d, "PRGLIB.DBF"))
    check(len(cats) == categories_before + 1, "one category was added")
    check(any(c["CODE"] == "ZQ" and c["DESCRIPTIO"] == "Zany quirks" for c in cats),
          "the new category ZQ is in CATEGORY.DBF")
    check(any(c["CODE"] == "AC" and c["DESCRIPTIO"] == "Bookkeeping" for c in cats),
          "the edited description is in CATEGORY.DBF")
    check(len(titles) == titles_before, "the added title was deleted and cleaned away")
    check(not any(t["TITLE"].startswith("Zylophone") for t in titles),
          "no Zylophone title remains")
    check(any(t["COMMENTS"] for t in titles), "comments are still readable after the pack")
    pubs = records(os.path.join(d, "PUBLISH.DBF"))
    first = min(pubs, key=lambda p: p["COMPANY"].upper())
    check(first["NOTES"].startswith("Call before ten. "),
          "the edited notes are in PUBLISH.DBT: %r" % first["NOTES"][:40])
    with open(os.path.join(d, "PRGLIB.DBT"), "rb") as f:
        header = f.read(36)
    check(struct.unpack_from("<I", header, 32)[0] == 0, "no wasted blocks after the pack")
    tool_check(d)


def missing_table(d):
    make_sample(d)
    os.remove(os.path.join(d, "PRGLIB.DBF"))
    status = start(d)
    wait_for("Database File PRGLIB.DBF not found....")
    check("Please restore the file before running the program" in screen(),
          "the second line of the message")
    send("Space")
    check(exit_status(status) == 0, "the missing-table stop exits with status 0")
    check(os.path.exists(os.path.join(d, "CATEGORY.IND")),
          "the category index was built before the stop")
    check(not os.path.exists(os.path.join(d, "PUBLISH.IND")),
          "the publisher table was not reached")


def fatal_error(d):
    make_sample(d)
    # The first title in title order gets a comments block far beyond the memo file.
    path = os.path.join(d, "PRGLIB.DBF")
    first = min(records(path), key=lambda r: (r["TITLE"].upper(), r["VERSION"]))["TITLE"]
    with open(path, "r+b") as f:
        head = f.read(32)
        count, hlen, rlen = struct.unpack_from("<IHH", head, 4)
        f.seek(32)
        fields = []
        while True:
            desc = f.read(32)
            if not desc or desc[0] == 0x0D:
                break
            fields.append((desc[:11].split(b"\0")[0].decode(), desc[16]))
        offsets, at = {}, 1
        for name, length in fields:
            offsets[name] = (at, length)
            at += length
        for n in range(count):
            f.seek(hlen + n * rlen)
            rec = f.read(rlen)
            t0, tl = offsets["TITLE"]
            if rec[t0:t0 + tl].decode("cp437").rstrip() == first:
                m0, ml = offsets["COMMENTS"]
                f.seek(hlen + n * rlen + m0)
                f.write(b"%10d" % 999999)
                break
    status = start(d)
    wait_for("MAIN MENU")
    send("T")
    wait_for("File: PRGLIB")
    edit_title_comments()
    code = exit_status(status)
    check(code == 255, "a fatal error (1003) ends with status 255, got %r" % code)
    wait_for("Program halted.")
    check("Invalid memo address" in screen(), "the error screen names the error")


def small_terminal(d):
    make_sample(d)
    status = start(d, "/m/", cols=70, rows=20)
    wait_for("Terminal too small")
    check("MAIN MENU" not in screen(), "nothing is drawn on a small terminal")
    send("Q")  # waits: keys are not read until the terminal is large enough
    check(exit_status(status, timeout=1.0) is None, "the program waits for the resize")
    tmux("resize-window", "-t", SESSION, "-x", "80", "-y", "25")
    wait_for("MAIN MENU")
    send("Q")
    check(exit_status(status) == 0, "ends normally after the resize")


def run_in_fresh_directory(fn, prefix="qv-e2e-"):
    """Runs fn(directory) in a new directory, then ends the tmux session, removes the
    directory and exits 1 when a check failed (printing "ok" otherwise)."""
    d = tempfile.mkdtemp(prefix=prefix)
    try:
        fn(d)
    finally:
        tmux("kill-session", "-t", SESSION)
        shutil.rmtree(d, ignore_errors=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        sys.exit(1)
    print("ok")


def main():
    global QUILVARA, TOOL, SOURCE
    scenario = sys.argv[1]
    QUILVARA, TOOL, SOURCE = (os.path.abspath(a) for a in sys.argv[2:5])
    scenarios = {"session": session, "missing-table": missing_table,
                 "fatal-error": fatal_error, "small-terminal": small_terminal}
    run_in_fresh_directory(scenarios[scenario])


if __name__ == "__main__":
    main()
