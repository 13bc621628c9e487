#!/usr/bin/python3
"""quilvara-tool view on a pseudo-terminal (tmux, 80x25): a small table with memos and
an index, all files read-only (and, when run as root, the tool run as an unprivileged
user so that the permissions hold): every field a column, paging, the F10 menu's Goto,
Find and Search, a memo shown read-only with typing refused, Escape ending with status
0, and every file byte for byte and time for time as before; the open files are all
read-only (/proc/PID/fdinfo). A table of 1,000,000 records opens and pages at once
(the time to the first screen and to the last record is printed).

usage: tool_view_e2e.py QUILVARA_TOOL SOURCE_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

TOOL, SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "table", "interop"))
import catalogue_e2e as e2e  # noqa: E402
from fixtures import index_file, memo_file, table, unprivileged  # noqa: E402

check = e2e.check
FIELDS = [("NAME", "C", 12, 0), ("QTY", "N", 5, 0), ("COST", "N", 12, 3), ("DAY", "D", 8, 0),
          ("OK", "L", 1, 0), ("NOTES", "M", 10, 0)]
NAMES = ["Pear", "apple", "Fig", "Kiwi", "Date", "Lime", "Plum", "Quince", "Mango", "Cherry",
         "Grape", "Lemon", "Melon", "Olive", "Peach", "Guava", "Papaya", "Banana", "Orange",
         "Apricot", "Damson", "Medlar", "Sloe", "Rowan", "Elder", "Bilberry", "Cloudberry",
         "Lingon", "Rhubarb", "Zucchini"]


def build(d):
    texts = [b"first memo line\r\nsecond memo line\r\n\x1a\x1a", b"the other memo\r\n\x1a"]
    memo, blocks = memo_file(texts)
    rows = []
    for i, n in enumerate(NAMES, 1):
        link = b"%10d" % blocks[0] if i == 2 else b"%10d" % blocks[1] if i == 3 else b" " * 10
        rows.append([b" ", n.encode().ljust(12), b"%5d" % i, b"1.111049E-01", b"199601%02d" % (i % 28 + 1),
                     b"T" if i % 2 else b"F", link])
    keys = [n.upper().encode().ljust(12) + b"%6d" % i for i, n in enumerate(NAMES, 1)]
    files = {"T.DBF": table(FIELDS, rows), "T.DBT": memo, "T.IND": index_file(keys, 18)[0]}
    for name, data in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    return list(files)


def tool_pid():
    out = subprocess.run(["pgrep", "-f", "-n", "^%s view" % TOOL], capture_output=True, text=True).stdout
    return int(out.split()[0]) if out.strip() else None


def open_modes(pid, directory):
    """The access modes (0 read-only, 1 write-only, 2 read and write) of the files of
    directory the process has open."""
    modes = {}
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith(directory):
            with open("/proc/%d/fdinfo/%s" % (pid, fd)) as f:
                flags = next(line for line in f if line.startswith("flags:")).split()[1]
            modes[os.path.basename(target)] = int(flags, 8) & 3
    return modes


def lines():
    time.sleep(0.4)
    return e2e.screen().split("\n")


def small(work):
    ro = os.path.join(work, "ro")
    os.makedirs(ro)
    names = build(ro)
    before = {n: (open(os.path.join(ro, n), "rb").read(), os.stat(os.path.join(ro, n)).st_mtime_ns)
              for n in names}
    for n in names:
        os.chmod(os.path.join(ro, n), 0o444)
    os.chmod(ro, 0o555)
    e2e.QUILVARA = " ".join(unprivileged() + [TOOL])
    status = e2e.start(work, "view", "ro/T.DBF", "ro/T.IND", "'UPPER(NAME)+RECNO()'")
    e2e.wait_for("NAME")
    s = lines()
    heads = [c.strip() for c in s[1].strip("│").split("│")]
    check(heads[:6] == ["NAME", "QTY", "COST", "DAY", "OK", "NOTES"], "every field a column: %r" % s[1])
    # In index order: APPLE, APRICOT, BANANA ...
    check(s[3].startswith("│apple") and s[4].startswith("│Apricot"), "index order: %r %r" % (s[3], s[4]))
    check("│    2│" in s[3] and "01/03/1996" in s[3], "values of record 2: %r" % s[3])
    check("ro/T.DBF" in s[0] and "read-only" in s[0], "title: %r" % s[0])
    pid = tool_pid()
    if pid:
        modes = open_modes(pid, ro)
        check(set(modes) == {"T.DBF", "T.DBT", "T.IND"} and set(modes.values()) == {0},
              "files open read-only: %r" % modes)
    else:
        check(False, "the tool's process was not found")

    # Goto from the menu: record 20 (Apricot) on top.
    e2e.press("F10")
    e2e.wait_for("Goto")
    menu = "\n".join(lines())
    check("Find" in menu and "Search" in menu and "Edit" not in menu and "Append" not in menu,
          "the menu of a read-only view: %r" % menu)
    e2e.press("Escape")
    e2e.press("F5")
    e2e.wait_for("Go to record")
    e2e.send("20", "Enter")
    s = lines()
    check(s[3].startswith("│Apricot"), "Goto 20: %r" % s[3])

    # Find by the index key.
    e2e.press("F6")
    e2e.wait_for("Find:")
    e2e.send("MEDLAR", "Enter")
    s = lines()
    check(s[3].startswith("│Medlar"), "Find MEDLAR: %r" % s[3])

    # Search all fields.
    e2e.press("F8")
    e2e.wait_for("Search for:")
    e2e.send("QUINCE", "Enter")
    s = lines()
    check(s[3].startswith("│Quince"), "Search QUINCE: %r" % s[3])

    # The memo of record 2 (apple, first in key order), read-only.
    e2e.press("Home")
    for _ in range(5):
        e2e.press("Right")
    e2e.press("F2")
    e2e.wait_for("first memo line")
    e2e.send("zzz", "Enter")
    s = "\n".join(lines())
    check("zzz" not in s and "second memo line" in s, "typing in the memo is refused: %r" % s)
    e2e.press("Escape")
    e2e.wait_for("[■=Quit]")
    e2e.press("Escape")
    code = e2e.exit_status(status)
    check(code == 0, "view ends with status 0, got %r" % code)
    os.chmod(ro, 0o755)
    for n, (data, mtime) in before.items():
        p = os.path.join(ro, n)
        check(open(p, "rb").read() == data and os.stat(p).st_mtime_ns == mtime, n + " unchanged")
    e2e.tmux("kill-session", "-t", e2e.SESSION)


def large(work):
    """1,000,000 records: the first screen and the last record come at once."""
    n = 1000000
    fields = [("ID", "C", 8, 0)]
    head = table(fields, [])[:-1]
    head = head[:4] + struct.pack("<I", n) + head[8:]
    path = os.path.join(work, "BIG.DBF")
    with open(path, "wb") as f:
        f.write(head)
        f.write(b"".join(b" %08d" % i for i in range(1, n + 1)))
        f.write(b"\x1a")
    e2e.QUILVARA = TOOL
    t0 = time.time()
    status = e2e.start(work, "view", "BIG.DBF")
    e2e.wait_for("00000001", timeout=20)
    first = time.time() - t0
    t0 = time.time()
    e2e.press("End")
    e2e.wait_for("01000000", timeout=20)
    last = time.time() - t0
    e2e.press("PageUp")
    e2e.wait_for("00999981", timeout=20)
    e2e.press("Escape")
    check(e2e.exit_status(status) == 0, "the big view ends with status 0")
    print("1,000,000 records: first screen after %.2f s, last record after %.2f s" % (first, last))
    e2e.tmux("kill-session", "-t", e2e.SESSION)


work = tempfile.mkdtemp(prefix="qv-view-")
os.chmod(work, 0o755)
try:
    small(work)
    large(work)
finally:
    e2e.tmux("kill-session", "-t", e2e.SESSION)
    for root, dirs, _ in os.walk(work):
        for d in dirs:
            os.chmod(os.path.join(root, d), 0o755)
    shutil.rmtree(work, ignore_errors=True)
if e2e.FAILURES:
    sys.exit(1)
print("quilvara-tool view: read-only browse with memos, Goto, Find and Search")
