"""A table changed through the engine (appends, replaces, deletes, memo edits, Pack
with its memo compaction; see modify_driver.cpp) read by python3-dbfread and
python3-dbf with the values the changes should give, memo texts included, and by
dbview for the other fields.
Usage: modified_readers.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from readers import arguments, check_ok, compare, dbf_records, dbfread_records, fail, live, ours  # noqa

src, build, work, tool = arguments()
driver = os.path.join(build, "bin", "table_interop_driver")
sample = os.path.join(work, "modified")
env = dict(os.environ, QV_BUILD_DIR=build)
subprocess.run([os.path.join(src, "tools", "make-sample.sh"), sample], check=True, env=env)
table = os.path.join(sample, "PRGLIB.DBF")
memo = os.path.join(sample, "PRGLIB.DBT")

# What the changes should give, worked out from the table as it was.
before = [r["fields"] for r in ours(tool, table)]
blank = {k: ("" if isinstance(v, str) else None) for k, v in before[0].items()}
expect = [dict(r) for r in before]
one = dict(blank, TITLE="Appended One", CODE="UT", DATE_PURCH="19930304", QTY=2, COST=12.5,
           COMMENTS="appended memo\nsecond line\n")
two = dict(blank, TITLE="Appended Two", CODE="GA", QTY=0, COST=0.0)
expect += [one, two]
expect[3]["TITLE"] = "Renamed Four"
expect[3]["COST"] = 1234.56
expect[0]["COMMENTS"] += "edited in record 1\nedited in record 1\n"  # every line ends with LF
expect[21]["COMMENTS"] += "edited in record 22\n"
expect[5]["COMMENTS"] = ""
for n in sorted([3, 10, 11, 66], reverse=True):
    del expect[n - 1]

size_before = os.path.getsize(memo)
run = subprocess.run([driver, sample], capture_output=True, text=True)
if run.returncode != 0:
    fail("driver: " + run.stdout + run.stderr)
check_ok(tool, table)

mine = ours(tool, table)
if any(r["deleted"] for r in mine):
    fail("deleted records left after Pack")
compare("ours", expect, [r["fields"] for r in mine])
compare("dbfread", expect, dbfread_records(table))
compare("dbf", expect, dbf_records(table))

# dbview, for the fields without memos.
out = subprocess.run(["dbview", "-b", "-t", "-d", "|", table], capture_output=True,
                     check=True).stdout.decode("cp437")
rows = [line.split("|") for line in out.splitlines() if line.strip()]
if len(rows) != len(expect):
    fail("dbview: %d rows, %d records expected" % (len(rows), len(expect)))
names = list(expect[0].keys())
for i, (row, exp) in enumerate(zip(rows, expect), 1):
    for name, got in zip(names, row):
        want = exp[name]
        if name == "COMMENTS":
            continue
        if isinstance(want, (int, float)) or want is None:
            same = abs(float(got or 0) - float(want or 0)) < 1e-6
        else:
            same = got == want
        if not same:
            fail("dbview: record %d %s: expected %r, shown %r" % (i, name, want, got))

hdr = open(memo, "rb").read(36)
next_free, wasted = struct.unpack("<I", hdr[:4])[0], struct.unpack("<I", hdr[32:36])[0]
if wasted != 0:
    fail("memo file still counts %d wasted blocks after Pack" % wasted)
if next_free * 512 < os.path.getsize(memo):
    fail("next free block %d lies inside the memo file" % next_free)
if os.path.exists(os.path.join(sample, "PRGLIB.$$$")):
    fail("the work file of the memo pack was left behind")
size_after = os.path.getsize(memo)
shutil.rmtree(sample)
print("changed table: read alike by dbfread and dbf (%s; memo file %d -> %d bytes)"
      % (run.stdout.strip(), size_before, size_after))
