"""Tables that other programs write and that the engine reads but does not write:
`quilvara-tool import` and `pack` refuse each one, naming its format, and leave every
file as it was (bytes, modification times, no file added), while the reading commands
read it, giving the values written, and change nothing. A dBASE IV table whose memo
file has the layout the engine writes still imports and packs, and python3-dbfread
reads the result.
Usage: write_refusals.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from readers import arguments, fail  # noqa

src, build, work, tool = arguments()
os.chdir(work)

import dbf  # noqa: E402


def pydbf(name, kind, spec, rows):
    t = dbf.Table(name, spec, dbf_type=kind, codepage="cp437")
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    t.close()


def perl_xbase(name, version):
    script = r'''
use strict; use XBase;
my $t = XBase->create(name => $ARGV[0], version => hex($ARGV[1]),
  field_names => ["TITLE","NOTES"], field_types => ["C","M"],
  field_lengths => [20,10], field_decimals => [0,0]) or die XBase->errstr;
$t->set_record(0, "Harbour Trader", "Two lines\r\nof text") or die $t->errstr;
$t->set_record(1, "Moonrock Miner", "One line") or die $t->errstr;
$t->close;
'''
    r = subprocess.run(["perl", "-e", script, name, version], capture_output=True, text=True)
    if r.returncode != 0:
        fail("perl XBase %s: %s" % (version, r.stderr))


def set_version(name, byte):
    with open(name, "r+b") as f:
        f.write(bytes([byte]))


MEMO_ROWS = [("Harbour Trader", "Two lines\r\nof text"), ("Moonrock Miner", "One line")]

QTY_ROWS = [("Harbour Trader", 3)]
LONG_ROWS = [("x" * 280, 5), ("short", 7)]

# Each case: the table, its files, the format the refusal names, and the records the
# reading commands give (None: the version byte is not read, and they say which it is).
cases = []
perl_xbase("d4.dbf", "0x8B")
cases.append(("d4.dbf", ["d4.dbf", "d4.dbt"], "d4.dbf is a dBASE IV table with a dBASE IV memo file",
              MEMO_ROWS))
perl_xbase("sql.dbf", "0x8E")
cases.append(("sql.dbf", ["sql.dbf", "sql.dbt"],
              "sql.dbf is a dBASE IV SQL table with a dBASE IV memo file", MEMO_ROWS))
perl_xbase("fox2.dbf", "0xF5")
cases.append(("fox2.dbf", ["fox2.dbf", "fox2.fpt"],
              "fox2.dbf is a FoxPro 2 table with a FoxPro memo file", MEMO_ROWS))
pydbf("fp.dbf", "fp", "title C(20); notes M", MEMO_ROWS)
cases.append(("fp.dbf", ["fp.dbf", "fp.fpt"], "fp.dbf is a FoxPro 2 table with a FoxPro memo file",
              MEMO_ROWS))
pydbf("vfp.dbf", "vfp", "title C(20); notes M", MEMO_ROWS)
cases.append(("vfp.dbf", ["vfp.dbf", "vfp.fpt"],
              "vfp.dbf is a Visual FoxPro table with a FoxPro memo file", MEMO_ROWS))
pydbf("long.dbf", "clp", "title C(300); qty N(3,0)", LONG_ROWS)
cases.append(("long.dbf", ["long.dbf"],
              "long.dbf is a dBASE III table with the character field TITLE of 300 bytes "
              "(more than 255)", LONG_ROWS))
# The version bytes no writer here makes, on a table python3-dbf wrote.
for byte, label, words, rows in [
        (0xFB, "foxbase", "a FoxBASE table", QTY_ROWS),
        (0x31, "vfp31", "a Visual FoxPro table with autoincrement fields", QTY_ROWS),
        (0x32, "vfp32", "a Visual FoxPro table with varchar or varbinary fields", QTY_ROWS),
        (0x04, "db7", "a dBASE 7 table", None),
        (0x8C, "db7m", "a dBASE 7 table", None)]:
    pydbf(label + ".dbf", "db3", "title C(20); qty N(3,0)", QTY_ROWS)
    set_version(label + ".dbf", byte)
    cases.append((label + ".dbf", [label + ".dbf"], label + ".dbf is " + words, rows))
# A dBASE III table (0x83) with the dBASE IV memo file Perl's XBase wrote: read, checked
# and refused in that layout alike.
perl_xbase("d3d4.dbf", "0x8B")
set_version("d3d4.dbf", 0x83)
cases.append(("d3d4.dbf", ["d3d4.dbf", "d3d4.dbt"],
              "d3d4.dbf is a dBASE III table with a dBASE IV memo file", MEMO_ROWS))
# A dBASE III memo file whose header gives a block size: refused as the dBASE IV layout
# it claims; read in that layout, its texts (which have no block headers) are damage.
pydbf("mixed.dbf", "db3", "title C(20); notes M", MEMO_ROWS)
with open("mixed.dbt", "r+b") as f:
    f.seek(20)
    f.write(struct.pack("<H", 1024))
cases.append(("mixed.dbf", ["mixed.dbf", "mixed.dbt"],
              "mixed.dbf is a dBASE III table with a dBASE IV memo file of 1024-byte blocks",
              "block header FF FF 08 00"))

with open("rows.csv", "w") as f:
    f.write("TITLE\nA new title\n")

# The files an hour in the past, so that any write, even of the same bytes, shows.
past = os.stat(".").st_mtime - 3600
for _, files, _, _ in cases:
    for name in files:
        os.utime(name, (past, past))


def state(files):
    return {n: (open(n, "rb").read(), os.stat(n).st_mtime_ns) for n in files}


def run(*args):
    r = subprocess.run([tool, *args], capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr


for table, files, words, rows in cases:
    before = state(files)
    listing = sorted(os.listdir("."))
    for command in (["import", table, "rows.csv"], ["pack", table]):
        rc, out, err = run(*command)
        said = words + ": read-only here. Nothing was changed."
        if rc != 1 or said not in err:
            fail("%s: status %d, %r; expected status 1 saying %r" % (command, rc, err, said))
        if state(files) != before:
            fail("%s changed %s" % (command, table))
        if sorted(os.listdir(".")) != listing:
            fail("%s left files behind: %s" % (command, sorted(set(os.listdir(".")) - set(listing))))
    # The reading commands read it as the writer wrote it (or name the version byte they
    # do not read, or the damage the memo file's own layout shows) and write nothing.
    for command in (["info", table], ["dump", table], ["dump", "--json", table], ["check", table]):
        rc, out, err = run(*command)
        if isinstance(rows, list):
            ok = rc == 0 and err == ""
        elif rows is None:
            ok = rc == 1 and "version byte 0x%02X" % open(table, "rb").read(1)[0] in out + err
        elif command[0] == "info":  # the header alone, in the layout it claims
            ok = rc == 0 and "dBASE IV memo file, blocks of 1024 bytes" in out
        else:
            ok = rc == 1 and rows in out + err
        if not ok:
            fail("%s: status %d, %r %r" % (command, rc, out[-300:], err))
        if state(files) != before or sorted(os.listdir(".")) != listing:
            fail("%s wrote to %s" % (command, table))
        if command[-2] == "--json" and isinstance(rows, list):
            got = []
            for line in out.splitlines():
                fields = list(json.loads(line)["fields"].values())
                got.append(tuple(fields))
            want = [tuple(v.replace("\r\n", "\n") if isinstance(v, str) else v for v in r)
                    for r in rows]
            if got != want:
                fail("%s: %r, expected %r" % (command, got, want))

# A dBASE IV table with a memo file of the dBASE III layout is written as before.
pydbf("d4iii.dbf", "db3", "title C(20); notes M", MEMO_ROWS)
set_version("d4iii.dbf", 0x8B)
with open("more.csv", "w") as f:
    f.write('*,TITLE,NOTES\n*,Ostra C,"A third text\nof two lines"\n,Deep Blue,Kept\n')
rc, out, err = run("import", "d4iii.dbf", "more.csv")
if rc != 0:
    fail("import into a dBASE IV table with a dBASE III memo file: %d %r" % (rc, err))
rc, out, err = run("pack", "d4iii.dbf")
if rc != 0 or "3 records kept, 1 removed" not in out:
    fail("pack of a dBASE IV table with a dBASE III memo file: %d %r %r" % (rc, out, err))

# A dBASE III table with memos that Perl's XBase wrote (its memo file's header gives
# the block size 512, with texts of the dBASE III layout) is written too.
perl_xbase("d3perl.dbf", "0x03")
if open("d3perl.dbt", "rb").read()[20:22] != struct.pack("<H", 512):
    fail("Perl's XBase no longer writes the block size 512 into a dBASE III memo file")
rc, out, err = run("import", "d3perl.dbf", "more.csv")
if rc != 0:
    fail("import into Perl's XBase dBASE III table: %d %r" % (rc, err))
rc, out, err = run("dump", "--json", "d3perl.dbf")
got = [tuple(json.loads(line)["fields"].values()) for line in out.splitlines()]
want = [(t, n.replace("\r\n", "\n")) for t, n in MEMO_ROWS + [
    ("Ostra C", "A third text\nof two lines\n"), ("Deep Blue", "Kept\n")]]
if rc != 0 or got != want:
    fail("Perl's XBase dBASE III table after import: %d %r %r" % (rc, got, err))

raw = open("d4iii.dbf", "rb").read()
if raw[0] != 0x8B:
    fail("the version byte 0x8B was not kept: 0x%02X" % raw[0])
memo = open("d4iii.dbt", "rb").read()
if memo[20:22] != b"\0\0":
    fail("the memo file got a block size")

import dbfread  # noqa: E402
from dbfread.memo import DB3MemoFile  # noqa: E402

# python3-dbfread takes every memo file of a 0x8B table for the dBASE IV layout; the
# records are read raw and the memo texts through its dBASE III memo reader.
table = dbfread.DBF("d4iii.dbf", encoding="cp437", raw=True, load=True)
texts = DB3MemoFile("d4iii.dbt")
try:
    got = []
    for r in table.records:
        link = r["NOTES"].strip()
        text = texts[int(link)] if link else b""
        got.append((r["TITLE"].decode("cp437").rstrip(), text.decode("cp437")))
finally:
    texts._close()
want = [("Harbour Trader", "Two lines\r\nof text"), ("Moonrock Miner", "One line"),
        ("Deep Blue", "Kept\r\n")]
if got != want:
    fail("python3-dbfread read %r, expected %r" % (got, want))
if len(table.records) != struct.unpack("<I", raw[4:8])[0]:
    fail("the header's count does not match the records")

print("%d tables refused by import and pack and left as they were; a dBASE IV table with a "
      "dBASE III memo file imported, packed and read back" % len(cases))
