"""quilvara-tool dump and info on damaged tables: what is stored is still printed, what
could not be read is said on stderr, one line a value with the record, the field and the
bytes, and the status is 1; a sound table gives status 0 and nothing on stderr. Also: the
code page of a .CPG file and of --encoding, and a table whose memo file was replaced
between the opens of the two files.
Usage: dump_damage.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import Checks  # noqa

checks = Checks()
tool, fail = checks.tool, checks.fail
from fixtures import memo_file, run_tool, table, write  # noqa


FIELDS = [("NAME", "C", 6, 0), ("QTY", "N", 5, 0), ("WHEN", "D", 8, 0), ("OK", "L", 1, 0),
          ("NOTES", "M", 10, 0)]
GOOD = [b" ", b"abc", b"   12", b"20200229", b"T", b"         1"]
TEXTS = [b"one\r\n\x1a\x1a", b"two\x1a"]


def padded(fields, rows):
    """Rows with each field's text padded with blanks to the field's length."""
    return [[r[0]] + [v.ljust(f[2], b" ") for v, f in zip(r[1:], fields)] for r in rows]


def case(rows, memo=None, cut=0):
    """Writes T.DBF (and T.DBT) and gives dump --json's and dump's results."""
    data = table(FIELDS, padded(FIELDS, rows))
    if cut:
        data = data[:-cut]
    write("T.DBF", data)
    write("T.DBT", memo if memo is not None else memo_file(TEXTS)[0])
    return run_tool(tool, "dump", "--json", "T"), run_tool(tool, "dump", "T")


def row(**change):
    r = list(GOOD)
    names = ["flag"] + [f[0] for f in FIELDS]
    for k, v in change.items():
        r[names.index(k)] = v
    return r


blocks = memo_file(TEXTS)[1]
good = row(NOTES=b"%10d" % blocks[0])
second = row(NOTES=b"%10d" % blocks[1])

# (what, rows, memo bytes or None, bytes cut from the end, stderr lines expected, the
# JSON value of record 1's field that must still be printed as stored)
CASES = [
    ("sound", [good, second], None, 0, [], None),
    ("deletion byte", [row(flag=b"X", NOTES=b"%10d" % blocks[0])], None, 0,
     ['T.DBF: record 1: the deletion byte is neither blank nor * (bytes "X")'], ("deleted", None)),
    ("letters in a number", [row(QTY=b"  1x2", NOTES=b"%10d" % blocks[0])], None, 0,
     ['T.DBF: record 1, QTY: not a number (bytes "  1x2")'], ("QTY", "1x2")),
    ("date of 9s", [row(WHEN=b"99999999", NOTES=b"%10d" % blocks[0])], None, 0,
     ['T.DBF: record 1, WHEN: not a date (YYYYMMDD) (bytes "99999999")'], ("WHEN", "99999999")),
    ("logical", [row(OK=b"x", NOTES=b"%10d" % blocks[0])], None, 0,
     ['T.DBF: record 1, OK: not a logical value (bytes "x")'], ("OK", "x")),
    ("negative memo link", [row(NOTES=b"        -1")], None, 0,
     ['T.DBF: record 1, NOTES: a negative memo link (bytes "        -1")'], ("NOTES", "        -1")),
    ("memo link past the end", [row(NOTES=b"        99")], None, 0,
     ["T.DBF: record 1, NOTES: memo block 99 lies beyond the end of the memo file"], ("NOTES", "")),
    ("memo without end mark runs into the next",
     [row(NOTES=b"         1"), row(NOTES=b"         2")],
     struct.pack("<I", 3) + b"\0" * 508 + b"a" * 512 + b"next\x1a", 0,
     ["T.DBF: record 1, NOTES: the memo at block 1 has no end mark before block 2, "
      "where another memo starts"], ("NOTES", "a" * 512)),
    ("next free block 0", [good], struct.pack("<I", 0) + memo_file(TEXTS)[0][4:], 0,
     ['T.DBT: the next free block is 0 (bytes "\\x00\\x00\\x00\\x00")'], ("NOTES", "one\n")),
    ("next free block past 2^31", [good], struct.pack("<I", 2**31 + 5) + memo_file(TEXTS)[0][4:], 0,
     ['T.DBT: the next free block 2147483653 lies past 2^31 (bytes "\\x05\\x00\\x00\\x80")'],
     ("NOTES", "one\n")),
    ("cut inside the last record", [good, second], None, 4,
     ["T.DBF: the file ends inside record 2, the last the header counts"], ("NAME", "abc")),
]

for what, rows, memo, cut, expect, shown in CASES:
    (rc, out, err), (rc2, out2, err2) = case(rows, memo, cut)
    want_rc = 1 if expect else 0
    lines = [l for l in err.splitlines()]
    if rc != want_rc or rc2 != want_rc:
        fail("%s: status %d (JSON) and %d (CSV), expected %d; %r" % (what, rc, rc2, want_rc, err))
    for e in expect:
        if "quilvara-tool: " + e not in lines:
            fail("%s: stderr does not say %r: %r" % (what, e, err))
        if e not in err2:
            fail("%s: the CSV dump's stderr does not say %r: %r" % (what, e, err2))
    if not expect and err:
        fail("%s: stderr %r" % (what, err))
    recs = [json.loads(l) for l in out.splitlines()]
    if not recs:
        fail("%s: nothing printed" % what)
        continue
    if shown:
        key, value = shown
        got = recs[0][key] if key == "deleted" else recs[0]["fields"][key]
        if got != value:
            fail("%s: record 1 %s printed %r, stored %r" % (what, key, got, value))
    if cut and len(recs) != len(rows) - 1:
        fail("%s: %d records printed of %d whole" % (what, len(recs), len(rows) - 1))

# An append killed between its count and its first byte: the last counted record still
# begins with the end mark. It is not a record (readers end the table before it): dump
# shows the records before it, warns, and ends with status 0.
(rc, out, err), (rc2, out2, err2) = case([good, row(flag=b"\x1a", NOTES=b"%10d" % blocks[1])])
recs = [json.loads(l) for l in out.splitlines()]
warning = "record 2 was never finished"
if rc != 0 or rc2 != 0 or len(recs) != 1 or warning not in err or warning not in err2:
    fail("unfinished append: status %d/%d, %d records, %r" % (rc, rc2, len(recs), err))
if "two" in out2 or "two" in out:
    fail("unfinished append: the unfinished record's memo is shown: %r" % out2)

# info names a damaged memo header and a cut table too.
case([good, second], None, 4)
rc, out, err = run_tool(tool, "info", "T")
if rc != 1 or "the header says 2 records but the file holds only 1" not in err:
    fail("info of a cut table: %d %r" % (rc, err))

# Code pages: header byte 29, then a .CPG file, then --encoding.
def cp_table(driver, text):
    data = bytearray(table([("NAME", "C", 10, 0)], [[b" ", text.ljust(10, b" ")]]))
    data[29] = driver
    write("C.DBF", bytes(data))


for what, driver, cpg, encoding, stored, shown in [
        ("header byte 29 says 1252", 0x57, None, None, b"Na\xe7\xe3o", "Na\u00e7\u00e3o"),
        ("byte 29 is 0: code page 437", 0x00, None, None, b"Gr\x81n", "Gr\u00fcn"),
        ("a .CPG file wins", 0x57, b"UTF-8\r\n", None, "Gr\u00fcn".encode(), "Gr\u00fcn"),
        ("--encoding wins over both", 0x57, b"UTF-8", "cp866", b"\x8c\xa8\xe0", "\u041c\u0438\u0440"),
        ("1251 by header", 0xC9, None, None, b"\xcc\xe8\xf0", "\u041c\u0438\u0440")]:
    cp_table(driver, stored)
    if os.path.exists("C.CPG"):
        os.remove("C.CPG")
    if cpg is not None:
        write("C.CPG", cpg)
    args = ["dump", "--json"] + (["--encoding", encoding] if encoding else []) + ["C"]
    rc, out, err = run_tool(tool, *args)
    got = json.loads(out.splitlines()[0])["fields"]["NAME"] if rc == 0 else None
    if got != shown:
        fail("%s: %r shown as %r (%d %r)" % (what, stored, got, rc, err))
rc, out, err = run_tool(tool, "dump", "--encoding", "no-such-page", "C")
if rc != 1 or "--encoding no-such-page" not in err:
    fail("an unknown --encoding: %d %r" % (rc, err))

# A version byte that is not a table's: named, status 1, for dump and info alike.
data = bytearray(table([("NAME", "C", 10, 0)], [[b" ", b"x".ljust(10)]]))
data[0] = 0x04
write("V.DBF", bytes(data))
for command in ("dump", "info"):
    rc, out, err = run_tool(tool, command, "V")
    if rc != 1 or "version byte 0x04" not in err or out:
        fail("%s of version 0x04: %d %r %r" % (command, rc, out, err))

# Readers see one state: while another program holds the table and an intent file says
# its files are being replaced, dump waits, and reads the pair once the replacement is
# done.
write("T.DBF", table(FIELDS, padded(FIELDS, [good])))
write("T.DBT", memo_file(TEXTS)[0])
holder = subprocess.Popen([sys.executable, "-c", r'''
import fcntl, os, sys, time
fd = os.open("T.DBF", os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX)
open("T.$$R", "w").write("QUILVARA REPLACE\n")
sys.stdout.write("held\n"); sys.stdout.flush()
time.sleep(0.4)
os.remove("T.$$R")
'''], stdout=subprocess.PIPE, text=True)
holder.stdout.readline()
rc, out, err = run_tool(tool, "dump", "--json", "T")
holder.wait()
if holder.returncode != 0:
    fail("the replacement in progress was not waited for: its intent file was taken away")
if rc != 0 or json.loads(out.splitlines()[0])["fields"]["NOTES"] != "one\n":
    fail("dump beside a replacement in progress: %d %r %r" % (rc, out, err))

checks.finish("dump and info: damage said per value; code pages; one state")
