#!/usr/bin/python3
"""One writer at a time: two quilvara programs, and quilvara-tool, on one catalogue.

Each program runs in its own tmux session at 80x25 (the helpers of catalogue_e2e.py).

  two-programs  The first program runs; a second one started in the same folder shows
                which file is in use and ends with status 214, the tool's import and
                pack are refused with status 1 and write nothing, its dump still reads. The first
                changes a category, rebuilds the indexes and packs the comments file;
                every catalogue file, those put in place included, is then locked (a
                lock of the test's own is refused) until the program ends. Afterwards
                every file of the folder is byte for byte what the same keys give in a
                folder with one program only.
  killed-holder The program holding the catalogue is killed with SIGKILL; the next
                start finds the files free and shows the main menu.

usage: locks_e2e.py SCENARIO QUILVARA QUILVARA_TOOL SOURCE_DIR
"""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.abspath(sys.argv[4])
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import catalogue_e2e as e2e  # noqa: E402

e2e.QUILVARA, e2e.TOOL, e2e.SOURCE = (os.path.abspath(a) for a in sys.argv[2:5])
check = e2e.check
SECOND = e2e.SESSION + "-second"
STATUS_DIR = tempfile.mkdtemp(prefix="qv-locks-status-")


def start_in(session, directory, name):
    """Starts quilvara in `directory` in its own tmux session; the exit status goes to a
    file outside the directory, which must hold nothing but the catalogue."""
    status = os.path.join(STATUS_DIR, name)
    cmd = "cd %s && %s; echo $? > %s; sleep 30" % (directory, e2e.QUILVARA, status)
    e2e.tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25", cmd)
    return status


def screen_of(session):
    return e2e.tmux("capture-pane", "-t", session, "-p", capture=True) or ""


def wait_on(session, text, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        if text in screen_of(session):
            return True
        time.sleep(0.05)
    print(screen_of(session))
    check(False, "%s never showed %r" % (session, text))
    return False


def quilvara_pids(directory):
    """The quilvara processes whose working directory is `directory`."""
    pids = []
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            if (os.path.realpath("/proc/%s/cwd" % p) == os.path.realpath(directory) and
                    os.path.realpath("/proc/%s/exe" % p) == os.path.realpath(e2e.QUILVARA)):
                pids.append(int(p))
        except OSError:
            pass
    return pids


def tool(*args):
    return subprocess.run([e2e.TOOL, *args], text=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


def folder_bytes(directory):
    out = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            out[name] = f.read()
    return out


CATALOGUE_FILES = ["CATEGORY.DBF", "PRGLIB.DBF", "PRGLIB.DBT", "PUBLISH.DBF",
                   "PUBLISH.DBT"] + e2e.INDEXES


def held(path):
    """True when some program holds the file's use lock: a lock of our own on that
    byte (a classic record lock, which open-file-description locks conflict with) is
    refused."""
    with open(path, "r+b") as f:
        try:
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1 << 40)
        except OSError:
            return True
        fcntl.lockf(f, fcntl.LOCK_UN, 1, 1 << 40)
        return False


def change_catalogue():
    """On the main menu of the program in e2e.SESSION: edits the first category's
    description, rebuilds the titles' indexes and packs the comments file (both put
    new files in place), and ends on the main menu."""
    e2e.send("C")
    e2e.wait_for("File: CATEGORY")
    e2e.send("E", "Down", "C-y", "Bookkeeping", "Enter")
    time.sleep(0.3)
    e2e.send("Escape")
    e2e.wait_for("MAIN MENU")
    e2e.send("D")
    e2e.wait_for("DATA FILES")
    e2e.send("I")
    e2e.wait_for("Are You Sure?")
    e2e.send("Y")
    e2e.wait_for("Rebuild corrupted indexes")
    e2e.send("K")
    e2e.wait_for("Pack comments?")
    e2e.send("Y")
    time.sleep(0.5)
    e2e.send("Q")
    e2e.wait_for("MAIN MENU")


def two_programs(d):
    e2e.make_sample(d)
    single = tempfile.mkdtemp(prefix="qv-locks-single-")
    try:
        shutil.rmtree(single)
        shutil.copytree(d, single)
        first = start_in(e2e.SESSION, d, "first")
        e2e.wait_for("MAIN MENU")
        holder = quilvara_pids(d)
        check(len(holder) == 1, "one program runs in the folder: %r" % holder)

        second = start_in(SECOND, d, "second")
        wait_on(SECOND, "CATEGORY.DBF is in use by another program.")
        shown = screen_of(SECOND)
        check("not found" not in shown, "the second program does not say the file is missing")
        if "Process " in shown:  # where the system names the holder
            check("Process %d has it open." % holder[0] in shown,
                  "the holder named is the first program: %r" % shown)
        check("MAIN MENU" not in shown, "the second program shows no menu")
        e2e.press("Space", target=SECOND)
        code = e2e.exit_status(second)
        check(code == 214, "the refused program exits with 214, got %r" % code)

        # The tool while the program runs: writing refused, reading allowed.
        csv = os.path.join(STATUS_DIR, "new.csv")
        with open(csv, "w") as f:
            f.write("CODE,DESCRIPTIO\nZZ,Refused\n")
        before = folder_bytes(d)
        r = tool("import", os.path.join(d, "CATEGORY.DBF"), csv)
        check(r.returncode == 1, "import into a table in use exits 1, got %d" % r.returncode)
        check("CATEGORY.DBF is in use by another program." in r.stderr,
              "import says the table is in use: %r" % r.stderr)
        r = tool("pack", os.path.join(d, "PRGLIB.DBF"))
        check(r.returncode == 1, "pack of a table in use exits 1, got %d" % r.returncode)
        check("PRGLIB.DBF is in use by another program." in r.stderr,
              "pack says the table is in use: %r" % r.stderr)
        check(folder_bytes(d) == before, "the refused import and pack wrote nothing")
        r = tool("dump", os.path.join(d, "CATEGORY.DBF"))
        check(r.returncode == 0 and "Accounting" in r.stdout,
              "dump reads a table in use: %r" % (r.stderr or r.stdout[:80]))

        change_catalogue()
        for name in CATALOGUE_FILES:  # the files put in place are held too
            check(held(os.path.join(d, name)), "%s is locked while the program runs" % name)
        e2e.send("Q")
        check(e2e.exit_status(first) == 0, "the first program ends normally")
        for name in CATALOGUE_FILES:
            check(not held(os.path.join(d, name)), "%s is free after the end" % name)
        e2e.tmux("kill-session", "-t", e2e.SESSION)
        e2e.tmux("kill-session", "-t", SECOND)

        # The same keys with one program only.
        alone = start_in(e2e.SESSION, single, "alone")
        e2e.wait_for("MAIN MENU")
        change_catalogue()
        e2e.send("Q")
        check(e2e.exit_status(alone) == 0, "the single program ends normally")
        two, one = folder_bytes(d), folder_bytes(single)
        check(sorted(two) == sorted(one), "the same files: %r / %r" % (sorted(two), sorted(one)))
        for name in sorted(one):
            check(two.get(name) == one[name], "%s is byte for byte the single-program one" % name)
        check(any(c["DESCRIPTIO"] == "Bookkeeping"
                  for c in e2e.records(os.path.join(d, "CATEGORY.DBF"))),
              "the first program's change is in CATEGORY.DBF")
        e2e.tool_check(d)
    finally:
        shutil.rmtree(single, ignore_errors=True)


def killed_holder(d):
    e2e.make_sample(d)
    first = start_in(e2e.SESSION, d, "first")
    e2e.wait_for("MAIN MENU", timeout=30.0)
    holder = quilvara_pids(d)
    check(len(holder) == 1, "one program runs in the folder: %r" % holder)
    for pid in holder:
        os.kill(pid, signal.SIGKILL)
    code = e2e.exit_status(first, timeout=30.0)
    check(code == 128 + signal.SIGKILL, "the holder was killed, status %r" % code)
    e2e.tmux("kill-session", "-t", e2e.SESSION)

    r = tool("import", os.path.join(d, "CATEGORY.DBF"), "/dev/null")
    check("in use" not in r.stderr, "the tool finds the table free: %r" % r.stderr)
    again = start_in(e2e.SESSION, d, "again")
    e2e.wait_for("MAIN MENU", timeout=30.0)
    check("in use" not in e2e.screen(), "no file is in use after the kill")
    e2e.send("Q")
    check(e2e.exit_status(again, timeout=30.0) == 0, "the next program ends normally")
    e2e.tool_check(d)


def main():
    scenarios = {"two-programs": two_programs, "killed-holder": killed_holder}
    try:
        e2e.run_in_fresh_directory(scenarios[sys.argv[1]], prefix="qv-locks-")
    finally:
        e2e.tmux("kill-session", "-t", SECOND)
        shutil.rmtree(STATUS_DIR, ignore_errors=True)


if __name__ == "__main__":
    main()
