"""The sample catalogue, built by tools/make-sample.sh, read by python3-dbfread,
python3-dbf and dbview with the same values as our own dump and as the CSV sources;
the tables follow the header conventions other readers rely on.
Usage: sample_readers.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import csv
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from readers import arguments, check_ok, compare, dbf_records, dbfread_records, fail, live, ours  # noqa

src, build, work, tool = arguments()
sample = os.path.join(work, "sample")
env = dict(os.environ, QV_BUILD_DIR=build)
subprocess.run([os.path.join(src, "tools", "make-sample.sh"), sample], check=True, env=env)

buffers = {"CATEGORY": 25, "PRGLIB": 220, "PUBLISH": 223}
for name, size in buffers.items():
    path = os.path.join(sample, name + ".DBF")
    check_ok(tool, path)
    info = subprocess.run([tool, "info", path], capture_output=True, text=True, check=True).stdout
    if "record buffer:  %d bytes" % size not in info:
        fail("%s: record buffer is not %d bytes:\n%s" % (name, size, info))
    raw = open(path, "rb").read()
    nfields = (struct.unpack("<H", raw[8:10])[0] - 33) // 32
    if struct.unpack("<H", raw[8:10])[0] != 32 + 32 * nfields + 1 or raw[32 + 32 * nfields] != 0x0D:
        fail(name + ": header length is not 32 + 32 * fields + 1")
    has_memo = any(raw[32 + 32 * i + 11] == ord("M") for i in range(nfields))
    if raw[0] != (0x83 if has_memo else 0x03) or raw[29] != 0x01:
        fail(name + ": version byte or code page byte")
    for i in range(nfields):
        d = raw[32 + 32 * i: 64 + 32 * i]
        fname = d[:11].split(b"\0")[0]
        if fname != fname.upper() or (d[11] == ord("C") and d[17] != 0):
            fail(name + ": descriptor of " + fname.decode())

    memo_fields = {raw[32 + 32 * i: 43 + 32 * i].split(b"\0")[0].decode()
                   for i in range(nfields) if raw[32 + 32 * i + 11] == ord("M")}
    # The CSV sources, as our dump should give them: a stored memo's last line ends
    # with a line feed.
    mine = ours(tool, path)
    with open(os.path.join(src, "data", name + ".csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    if len(rows) != len(mine):
        fail("%s: %d CSV rows, %d records" % (name, len(rows), len(mine)))
    for i, (row, rec) in enumerate(zip(rows, mine), 1):
        for k, v in row.items():
            got = rec["fields"][k]
            if isinstance(got, (int, float)) and not isinstance(got, bool):
                ok = abs(float(v) - float(got)) < 1e-6
            elif k in memo_fields:
                ok = got == (v + "\n" if v else "")
            else:
                ok = got == v.rstrip()
            if not ok:
                fail("%s: record %d %s: CSV %r, table %r" % (name, i, k, v, got))

    expected = [r["fields"] for r in live(mine)]
    compare(name + " dbfread", expected, dbfread_records(path))
    compare(name + " dbf", expected, dbf_records(path))

# dbview shows the memo-less category table field by field.
cat = os.path.join(sample, "CATEGORY.DBF")
out = subprocess.run(["dbview", "-b", "-t", cat], capture_output=True, text=True, check=True).stdout
lines = [l.split(":") for l in out.splitlines() if l.strip()]
mine = [r["fields"] for r in ours(tool, cat)]
if len(lines) != len(mine):
    fail("dbview: %d rows, %d records" % (len(lines), len(mine)))
for got, exp in zip(lines, mine):
    if [got[0].strip(), got[1].strip()] != [exp["CODE"], exp["DESCRIPTIO"]]:
        fail("dbview: %r against %r" % (got, exp))
shutil.rmtree(sample)
print("sample catalogue: read alike by dbfread, dbf, dbview and the CSV sources")
