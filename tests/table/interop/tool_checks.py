"""quilvara-tool on good and bad input: clear messages and a non-zero status for bad
specs, bad CSV values, damaged tables and memo links; a bad CSV appends nothing.
Usage: tool_checks.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from readers import arguments, fail, ours  # noqa

src, build, work, tool = arguments()
os.chdir(work)


def run(*args):
    r = subprocess.run([tool, *args], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def expect_fail(args, words):
    rc, out = run(*args)
    if rc == 0 or words not in out:
        fail("%s: status %d, output %r; expected a failure saying %r" % (args, rc, out, words))


SPEC = "TITLE:C:10,QTY:N:3,COST:N:7:2,BOUGHT:D,OK:L,NOTES:M"
for spec, words in [("TITLE:C", "length of 1 to 254"), ("TITLE:X:3", "unknown type"),
                    ("A:C:3,a:C:4", "used twice"), ("TOOLONGNAME1:C:3", "1 to 10"),
                    ("COST:N:5:4", "too many decimals"), ("", "empty")]:
    expect_fail(["create", "BAD.DBF", spec], words)
    if os.path.exists("BAD.DBF"):
        fail("a refused spec left BAD.DBF behind")

rc, out = run("create", "T", SPEC)
if rc != 0:
    fail("create: " + out)
raw = open("T.DBF", "rb").read()
if len(raw) != 32 + 32 * 6 + 1 + 1 or raw[0] != 0x83 or raw[29] != 1 or os.path.getsize("T.DBT") != 513:
    fail("create: layout of the new table or memo file")
expect_fail(["create", "T", SPEC], "already exists")

bad_rows = [
    ("TITLE,QTY\nfine,1\nbad,abc\n", "not a number"),
    ("TITLE,BOUGHT\nx,19910231\n", "not a date"),
    ("TITLE\nmuch too long for ten\n", "longer than 10"),
    ("TITLE,NOPE\nx,1\n", "is not a field"),
    ("TITLE,QTY\nx,1,2\n", "values for 2 columns"),
    ("TITLE,QTY\n\"open quote,1\n", "unterminated"),
    ("TITLE,QTY\nx,1234\n", "too wide"),
    ("TITLE,OK\nx,maybe\n", "logical"),
    ("TITLE,NOTES\nfine,short\nlong,\"" + "z" * 300 + "\"\n", "memo line is longer"),
]
for i, (csv, words) in enumerate(bad_rows):
    with open("bad%d.csv" % i, "w") as f:
        f.write(csv)
    expect_fail(["import", "T", "bad%d.csv" % i], words)
    if ours(tool, "T"):
        fail("a refused CSV appended records")
    rc, out = run("check", "T")
    if rc != 0:
        fail("a refused CSV left the table damaged: " + out)

with open("good.csv", "w", encoding="utf-8") as f:
    f.write('TITLE,QTY,COST,BOUGHT,OK,NOTES\n'
            'Caf\u00e9,7,12.5,1991-05-17,Y,"two\nlines"\n'
            'Plain,,,,F,\n')
rc, out = run("import", "T", "good.csv")
if rc != 0:
    fail("import: " + out)
got = [r["fields"] for r in ours(tool, "T")]
want = [{"TITLE": "Caf\u00e9", "QTY": 7, "COST": 12.5, "BOUGHT": "19910517", "OK": True, "NOTES": "two\nlines\n"},
        {"TITLE": "Plain", "QTY": None, "COST": None, "BOUGHT": "", "OK": False, "NOTES": ""}]  # blanks stay blank
if got != want:
    fail("import/dump: %r" % got)
rc, out = run("check", "T")
if rc != 0:
    fail("check of a good table: " + out)

# Damage: a cut table, a link beyond the memo file, a link that is no number.
good = open("T.DBF", "rb").read()
hl = good[8] | good[9] << 8
rl = good[10] | good[11] << 8
note = hl + 1 + 10 + 3 + 7 + 8 + 1  # the NOTES field of record 1
damage = [
    (good[:hl + rl + 5], "header says 2 records"),
    (good[:note] + b"       999" + good[note + 10:], "lies beyond the end"),
    (good[:note] + b"      x1  " + good[note + 10:], "not a block number"),
    (good[:hl] + b"#" + good[hl + 1:], "deletion flag"),
    (good[:43] + b"X" + good[44:], "which is not read here"),
]
for data, words in damage:
    with open("D.DBF", "wb") as f:
        f.write(data)
    shutil.copy("T.DBT", "D.DBT")
    expect_fail(["check", "D"], words)
expect_fail(["dump", "MISSING"], "MISSING")
expect_fail(["frobnicate"], "unknown command")
shutil.rmtree(work)
print("quilvara-tool: bad input refused with clear messages")
