#!/usr/bin/python3
"""quilvara-tool view on a pseudo-terminal (tmux).

A table that is not the catalogue's, 160 columns wide: every field a column on the
whole width, every value as stored (a 15-digit whole number, a number in exponent form,
a blank number blank, a null marker shown as <null>), the records in the order of an
index, Goto, Find by the index key, Search inside a memo text, the whole memo in the
value pane, and the status line naming a damaged value and a broken memo link; all
files read-only (and, when run as root, the tool run as an unprivileged user so that
the permissions hold), open read-only (/proc/PID/fdinfo) and unchanged after; status 0.
A table cut short says so. A table of 1,000,100 records opens, goes to record
1,000,050 and to its end at once (the times are printed). Tables written by other
programs (python3-dbf's Visual FoxPro and FoxPro 2 tables with their memo files,
GDAL's ogr2ogr with a 15-digit Integer64 and a .CPG file) show every value as
python3-dbfread reads it. One of the catalogue's own tables shows in the catalogue's
browse.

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
FIELDS = [("NAME", "C", 12, 0), ("BIG", "N", 15, 0), ("COST", "N", 12, 3), ("DAY", "D", 8, 0),
          ("OK", "L", 1, 0), ("NOTES", "M", 10, 0), ("WIDE", "C", 60, 0)]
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
        if i == 4:
            link = b"%10d" % 9999  # past the end of the memo file
        big = b"%15d" % (123456789012345 + i)
        if i == 5:
            big = b" " * 15  # blank
        if i == 6:
            big = b"*" * 15  # the null marker other writers put
        if i == 7:
            big = b"         12a45x"  # letters in a number
        rows.append([b" ", n.encode().ljust(12), big, b"1.111049E-01", b"199601%02d" % (i % 28 + 1),
                     b"T" if i % 2 else b"F", link, (b"wide text of %s " % n.encode()).ljust(60, b".")])
    keys = [n.upper().encode().ljust(12) + b"%6d" % i for i, n in enumerate(NAMES, 1)]
    files = {"T.DBF": table(FIELDS, rows), "T.DBT": memo, "T.IND": index_file(keys, 18)[0]}
    for name, data in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    return list(files)


def tool_pid():
    """The tool's process: the child of the session's shell (not whichever tool process
    on the machine started last)."""
    shell = (e2e.tmux("display-message", "-p", "-t", e2e.SESSION, "#{pane_pid}", capture=True)
             or "").strip()
    if not shell.isdigit():
        return None
    out = subprocess.run(["pgrep", "-P", shell, "-f", "^%s view" % TOOL], capture_output=True,
                         text=True).stdout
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


def lines(until, timeout=20.0):
    """The screen's rows once until(rows) holds (the last screen seen when it never does
    within timeout: the checks on it then say what was there). The viewer draws a frame
    from the top row down, its status line last, so a condition on the status line
    waits for the whole frame, however long a loaded machine takes to draw it."""
    end = time.time() + timeout
    while True:
        rows = e2e.screen().split("\n")
        if until(rows) or time.time() >= end:
            return rows
        time.sleep(0.05)


def last_row(rows):
    return ([line for line in rows if line.strip()] or [""])[-1]


def status_line(text):
    """The status line once it shows text (the last one seen when it never does)."""
    return last_row(lines(lambda rows: text in last_row(rows)))


def drained(pid, timeout=20.0):
    """Waits until the tool has read every key sent to it (its terminal holds no unread
    byte) and sits waiting for more, seen twice a redraw apart: what it did with the keys
    is then on the screen. Needed before a check that something did NOT appear."""
    import fcntl
    import termios
    end, quiet = time.time() + timeout, 0
    while pid and time.time() < end and quiet < 2:
        try:
            tty = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
            try:
                unread = struct.unpack("i", fcntl.ioctl(tty, termios.FIONREAD, b"\0" * 4))[0]
            finally:
                os.close(tty)
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return
        quiet = quiet + 1 if unread == 0 and state == "S" else 0
        time.sleep(0.3)


def data_row(s, name):
    return next((line for line in s[2:-1] if (" " + name + " ") in line), "")


def goto(n):
    e2e.press("F5")
    e2e.wait_for("Go to record")
    e2e.send(str(n), "Enter")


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
    status = e2e.start(work, "view", "ro/T.DBF", "ro/T.IND", "'UPPER(NAME)+RECNO()'", cols=160, rows=30)
    e2e.wait_for("NAME")
    s = lines(lambda rows: "Record 2 of 30" in last_row(rows))
    check(all(f[0] in s[1] for f in FIELDS), "every field a column on 160 columns: %r" % s[1])
    check("ro/T.DBF" in s[0] and "read-only" in s[0] and "dBASE III" in s[0], "title: %r" % s[0])
    check(len(s[0].rstrip()) > 100, "the title uses the terminal's width: %r" % s[0])
    # In index order: apple (record 2), Apricot (20), Banana (18) ...
    check(s[2].lstrip().startswith("2 ") and " apple " in s[2], "index order: %r" % s[2])
    check(" Apricot " in s[3] and " Banana " in s[4], "index order: %r %r" % (s[3], s[4]))
    apple = data_row(s, "apple")
    check("123456789012347" in apple and "1.111049E-01" in apple and "19960103" in apple,
          "stored values of record 2: %r" % apple)
    check("wide text of apple ...." in apple and "first memo line" in apple, "wide text and memo: %r" % apple)
    date = data_row(s, "Date")
    check("<null>" not in date and "123456789" not in date and " 0 " not in date,
          "a blank number stays blank: %r" % date)
    check("<null>" in data_row(s, "Lime"), "a null marker is marked: %r" % data_row(s, "Lime"))
    check("Record 2 of 30" in last_row(s), "status: %r" % last_row(s))
    pid = tool_pid()
    if pid:
        modes = open_modes(pid, ro)
        check(set(modes) == {"T.DBF", "T.DBT", "T.IND"} and set(modes.values()) == {0},
              "files open read-only: %r" % modes)
    else:
        check(False, "the tool's process was not found")

    goto(20)
    st = status_line("Record 20 of 30")
    check("Record 20 of 30" in st, "Goto 20: %r" % st)

    goto(7)
    st = status_line("Record 7 of 30")
    check("Record 7 of 30" in st and "BIG:" in st, "the damaged number is named: %r" % st)
    goto(4)
    st = status_line("Record 4 of 30")
    check("NOTES:" in st, "the broken memo link is named: %r" % st)

    e2e.press("F6")
    e2e.wait_for("Find key:")
    e2e.send("MEDLAR", "Enter")
    st = status_line("Record 22 of 30")
    check("Record 22 of 30" in st, "Find MEDLAR: %r" % st)

    e2e.press("F8")
    e2e.wait_for("Search for:")
    e2e.send("OTHER MEMO", "Enter")
    st = status_line("Found in NOTES")
    check("Record 3 of 30" in st and "Found in NOTES" in st, "Search inside a memo: %r" % st)

    goto(2)
    e2e.press("Home")
    for _ in range(5):
        e2e.press("Right")
    e2e.press("Enter")
    e2e.wait_for("second memo line")
    s = "\n".join(lines(lambda rows: "Lines 1-2 of 2" in last_row(rows)))
    check("Record 2  NOTES" in s and "first memo line" in s, "the whole memo: %r" % s)
    e2e.send("zzz")
    drained(tool_pid())
    check("zzz" not in e2e.screen(), "typing changes nothing")
    e2e.press("Escape")
    e2e.press("Escape")
    code = e2e.exit_status(status)
    check(code == 0, "view ends with status 0, got %r" % code)
    os.chmod(ro, 0o755)
    for n, (data, mtime) in before.items():
        p = os.path.join(ro, n)
        check(open(p, "rb").read() == data and os.stat(p).st_mtime_ns == mtime, n + " unchanged")
    e2e.tmux("kill-session", "-t", e2e.SESSION)


def cut_short(work):
    fields = [("ID", "C", 8, 0)]
    data = table(fields, [[b" ", b"%08d" % i] for i in range(1, 11)])
    path = os.path.join(work, "CUT.DBF")
    with open(path, "wb") as f:
        f.write(data[:-(4 * 9 + 1)])  # the last four records and the end mark gone
    e2e.QUILVARA = TOOL
    status = e2e.start(work, "view", "CUT.DBF", cols=100, rows=20)
    e2e.wait_for("00000001")
    st = status_line("table cut short")
    check("table cut short" in st and "6 of 10" in st, "a table cut short says so: %r" % st)
    e2e.press("Escape")
    check(e2e.exit_status(status) == 0, "the cut view ends with status 0")
    e2e.tmux("kill-session", "-t", e2e.SESSION)


def large(work):
    """1,000,100 records: the first screen, Goto past 999,999 and the end come at once."""
    n = 1000100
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
    status = e2e.start(work, "view", "BIG.DBF", cols=120, rows=30)
    e2e.wait_for("00000001", timeout=20)
    first = time.time() - t0
    t0 = time.time()
    goto(1000050)
    e2e.wait_for("01000050", timeout=20)
    jump = time.time() - t0
    st = status_line("Record 1,000,050")
    check("Record 1,000,050 of 1,000,100" in st, "Goto past 999,999: %r" % st)
    t0 = time.time()
    e2e.press("C-End")
    e2e.wait_for("01000100", timeout=20)
    last = time.time() - t0
    e2e.press("PageUp")
    e2e.wait_for("01000073", timeout=20)
    e2e.press("Escape")
    check(e2e.exit_status(status) == 0, "the big view ends with status 0")
    print("1,000,100 records: first screen after %.2f s, record 1,000,050 after %.2f s, "
          "the last after %.2f s" % (first, jump, last))
    e2e.tmux("kill-session", "-t", e2e.SESSION)


def cells(screen, names):
    """The rows of the viewer's grid cut at the field names' columns: one dict a row."""
    rows = screen.split("\n")
    starts = [rows[1].index(" " + n + " ") + 1 if (" " + n + " ") in rows[1]
              else rows[1].index(" " + n) + 1 for n in names]
    out = []
    for line in rows[2:]:
        if not line.strip() or not line.lstrip()[:1].isdigit():
            break
        out.append({n: line[a:(starts[i + 1] if i + 1 < len(starts) else None)].strip()
                    for i, (n, a) in enumerate(zip(names, starts))})
    return out


def shown_as_read(label, path, encoding):
    """The viewer shows every value of the table as python3-dbfread reads it."""
    import datetime
    import decimal
    import dbfread
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors="replace")
    names = [f.name for f in table.fields if f.name != "_NULLFLAGS"]
    records = list(table)
    e2e.QUILVARA = TOOL
    status = e2e.start(os.path.dirname(path), "view", os.path.basename(path), cols=220,
                       rows=len(records) + 5)
    e2e.wait_for(names[0])
    grid = cells("\n".join(lines(lambda rows: "Record 1 of %d" % len(records) in last_row(rows))),
                 names)
    check(len(grid) == len(records), "%s: %d rows shown of %d" % (label, len(grid), len(records)))
    for i, (rec, row) in enumerate(zip(records, grid), 1):
        for n in names:
            v, c = rec[n], row[n]
            if v is None or v == "":
                ok = c in ("", "<null>")
            elif isinstance(v, bool):
                ok = c == ("T" if v else "F")
            elif isinstance(v, int):
                ok = c == str(v)
            elif isinstance(v, float):
                ok = c != "" and abs(float(c) - v) <= 1e-9 * max(1.0, abs(v))
            elif isinstance(v, decimal.Decimal):
                ok = c != "" and decimal.Decimal(c) == v
            elif isinstance(v, (datetime.date, datetime.datetime)):
                ok = c == v.strftime("%Y%m%d")
            else:
                text = str(v).replace("\r\n", "\u21b5").replace("\n", "\u21b5").rstrip()
                ok = text.startswith(c.rstrip("\u2026")) and (c.endswith("\u2026") or c == text)
            check(ok, "%s: record %d %s: shown %r, read %r" % (label, i, n, c, v))
    e2e.press("Escape")
    check(e2e.exit_status(status) == 0, label + ": view ends with status 0")
    e2e.tmux("kill-session", "-t", e2e.SESSION)


def foreign(work):
    import datetime
    try:
        import dbf
    except ImportError:
        check(False, "python3-dbf is needed (tools/install-deps.sh)")
        return
    d = os.path.join(work, "foreign")
    os.makedirs(d)
    rows = [("Na\u00e7\u00e3o", 123456789012345, 0.111, datetime.date(1996, 1, 2), True,
             "memo one\r\nline two"),
            ("blank", None, None, None, None, ""),
            ("third", 5, 1.5, datetime.date(2001, 2, 3), False, "x" * 3000)]
    for kind, spec in (("vfp", "name C(12); big N(15,0) null; cost N(9,3); day D; ok L; notes M"),
                       ("fp", "name C(12); big N(15,0); cost N(9,3); day D; ok L; notes M")):
        path = os.path.join(d, kind.upper() + ".DBF")
        t = dbf.Table(path, spec, dbf_type=kind, codepage="cp1252")
        t.open(dbf.READ_WRITE)
        for r in rows:
            t.append(r)
        t.close()
        shown_as_read("python3-dbf " + kind, path, "cp1252")
    if shutil.which("ogr2ogr"):
        with open(os.path.join(d, "g.csv"), "w") as f:
            f.write("id,big,ratio,name\n1,123456789012345,0.1111049,Gr\u00fcn\n2,,,\n")
        with open(os.path.join(d, "g.csvt"), "w") as f:
            f.write('"Integer","Integer64","Real","String"\n')
        subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", os.path.join(d, "G.dbf"),
                        os.path.join(d, "g.csv"), "-lco", "ENCODING=UTF-8"], check=True,
                       stderr=subprocess.DEVNULL)
        shown_as_read("ogr2ogr", os.path.join(d, "G.dbf"), "utf-8")


def catalogue_table(work):
    """A table of the catalogue's own layout shows in the catalogue's browse."""
    with open(os.path.join(SOURCE, "data", "PRGLIB.spec")) as f:
        spec = f.read().strip()
    subprocess.run([TOOL, "create", os.path.join(work, "PRGLIB.DBF"), spec], check=True)
    with open(os.path.join(work, "titles.csv"), "w") as f:
        f.write("TITLE\nSome title\n")
    subprocess.run([TOOL, "import", os.path.join(work, "PRGLIB.DBF"), os.path.join(work, "titles.csv")],
                   check=True)
    e2e.QUILVARA = TOOL
    status = e2e.start(work, "view", "PRGLIB.DBF")
    e2e.wait_for("[■=Quit]")  # the frame of the catalogue's browse
    e2e.press("F10")
    e2e.wait_for("Goto")
    e2e.press("Escape")
    e2e.press("Escape")
    check(e2e.exit_status(status) == 0, "the catalogue table's view ends with status 0")
    e2e.tmux("kill-session", "-t", e2e.SESSION)


work = tempfile.mkdtemp(prefix="qv-view-")
os.chmod(work, 0o755)
try:
    small(work)
    cut_short(work)
    large(work)
    foreign(work)
    catalogue_table(work)
finally:
    e2e.tmux("kill-session", "-t", e2e.SESSION)
    for root, dirs, _ in os.walk(work):
        for d in dirs:
            os.chmod(os.path.join(root, d), 0o755)
    shutil.rmtree(work, ignore_errors=True)
if e2e.FAILURES:
    sys.exit(1)
print("quilvara-tool view: stored values over the whole terminal, index order, Goto past "
      "999,999, Find, Search in memos, damage on the status line")
