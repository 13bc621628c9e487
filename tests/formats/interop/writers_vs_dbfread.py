"""Tables of every format, made at test time by the writers Debian ships, read by
quilvara-tool (dump --json, info) and by python3-dbfread; every value of every type
python3-dbfread knows must be the same, and the field lists must agree. Nulls that
python3-dbfread does not know (Visual FoxPro's _NullFlags) are held against python3-dbf's
own reading. A writer that is not installed skips its rows, visibly.
Usage: writers_vs_dbfread.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import base64
import datetime
import decimal
import json
import os
import shutil
import subprocess
import sys

src, build, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
tool = os.path.join(build, "bin", "quilvara-tool")
failures = []
skipped = []


class Skip(Exception):
    pass


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def need(program):
    if shutil.which(program) is None:
        raise Skip("%s is not installed" % program)


def run(*args, **kw):
    r = subprocess.run(list(args), capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


# ---- writers: each makes its table in WORK and returns its path ----

def pydbf(name, spec, dbf_type, rows, codepage=None, delete=()):
    import dbf
    path = os.path.join(work, name + ".dbf")
    kw = {"dbf_type": dbf_type}
    if codepage:
        kw["codepage"] = codepage
    t = dbf.Table(path, spec, **kw)
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    for i in delete:
        dbf.delete(t[i])
    t.close()
    return path


def pydbf_db3():
    return pydbf("db3", "name C(20); qty N(8,2); f F(13,6); d D; ok L; notes M", "db3", [
        ("Na\u00e7\u00e3o caf\u00e9", 12.5, 0.1111049, datetime.date(2020, 2, 29), True,
         "two\r\nlines"),
        ("", None, None, None, None, ""),
        ("deleted one", -3.25, 1e-5, datetime.date(1999, 12, 31), False, "gone\r\n"),
    ], codepage="cp1252", delete=(2,))


def pydbf_clp():
    return pydbf("clp", "longtext C(300); n N(5,0)", "clp", [
        ("x" * 299 + "y", 7), ("short", 0)])


def pydbf_fp():
    return pydbf("fp", "name C(10); n N(5,0); f F(10,3); d D; ok L; m M; g G; p P", "fp", [
        ("abc", 5, 1.5, datetime.date(1999, 12, 31), False, "memo text\r\nline 2", b"GGG",
         b"\x89PNG\r\n"),
        ("", None, None, None, None, "", b"", b"")])


def pydbf_vfp():
    import dbf
    return pydbf("vfp", "name C(10) null; n N(5,0) null; i I; b B; y Y; t T null; d D null; "
                 "ok L null; m M null; g G; p P; f F(10,2)", "vfp", [
        ("abc", 5, -7, 3.25, decimal.Decimal("12.3456"), datetime.datetime(2021, 5, 6, 7, 8, 9),
         datetime.date(2021, 5, 6), True, "vfp memo", b"ole", b"pic", 2.5),
        (dbf.Null, dbf.Null, 2147483646, -0.1, decimal.Decimal("-5"), dbf.Null, dbf.Null,
         dbf.Null, dbf.Null, b"", b"", None),
        ("z", 0, 0, 1e300, decimal.Decimal("0"), datetime.datetime(1900, 1, 1, 23, 59, 59),
         datetime.date(1900, 1, 1), False, "", b"", b"", 0)])


CSV = ("name,big,real,when,flag\n"
       "Na\u00e7\u00e3o,123456789012345,1.5,2020/01/02,1\n"
       ",,,,\n"
       "Gr\u00fcn,-999999999999999,-0.125,1900/03/01,0\n")
CSVT = "String(20),Integer64(15),Real(10.3),Date,Integer(1)\n"


def ogr(name, *options):
    need("ogr2ogr")
    csv = os.path.join(work, name + "_in.csv")
    with open(csv, "w", encoding="utf-8") as f:
        f.write(CSV)
    with open(os.path.join(work, name + "_in.csvt"), "w") as f:
        f.write(CSVT)
    path = os.path.join(work, name + ".dbf")
    run("ogr2ogr", "-f", "ESRI Shapefile", *options, path, csv)
    return path


def ogr_default():
    return ogr("ogr1")


def ogr_utf8():
    return ogr("ogr2", "-lco", "ENCODING=UTF-8")


def shapelib():
    need("dbfcreate")
    need("dbfadd")
    path = os.path.join(work, "shp.dbf")
    run("dbfcreate", path, "-s", "name", "20", "-n", "num", "10", "2", "-n", "whole", "8", "0")
    run("dbfadd", path, "abc", "1.5", "7")
    run("dbfadd", path, "", "", "")
    run("dbfadd", path, "minus", "-12.25", "-4")
    return path


def xbase(version):
    def make():
        need("perl")
        r = subprocess.run(["perl", "-MXBase", "-e", "1"], capture_output=True)
        if r.returncode != 0:
            raise Skip("Perl's XBase module is not installed")
        path = os.path.join(work, "xb_%02x.dbf" % version)
        perl = r'''
use strict; use XBase;
my $t = XBase->create(name => $ARGV[0], version => %d,
  field_names => ["TITLE","QTY","COST","BOUGHT","OK","NOTES"],
  field_types => ["C","N","N","D","L","M"],
  field_lengths => [20,5,9,8,1,10], field_decimals => [0,0,2,0,0,0]) or die XBase->errstr;
$t->set_record(0, "abc", 12, "39.95", "19910517", 1, "first memo\r\nsecond line") or die $t->errstr;
$t->set_record(1, "def", undef, undef, undef, 0, "") or die $t->errstr;
$t->set_record(2, "ghi", -4, "0.50", "20000229", undef, ("long " x 300)) or die $t->errstr;
$t->close;
''' % version
        run("perl", "-e", perl, path)
        return path
    return make


CASES = [
    ("python3-dbf db3", pydbf_db3),
    ("python3-dbf long character", pydbf_clp),
    ("python3-dbf fp", pydbf_fp),
    ("python3-dbf vfp", pydbf_vfp),
    ("ogr2ogr", ogr_default),
    ("ogr2ogr ENCODING=UTF-8", ogr_utf8),
    ("shapelib dbfcreate/dbfadd", shapelib),
    ("Perl XBase 0x8B", xbase(0x8B)),
    ("Perl XBase 0x8E", xbase(0x8E)),
    ("Perl XBase 0xF5", xbase(0xF5)),
]


# ---- comparing ----

def ours(path):
    r = subprocess.run([tool, "dump", "--json", path], capture_output=True, text=True)
    if r.returncode != 0 or r.stderr:
        raise RuntimeError("dump %s: status %d: %s" % (path, r.returncode, r.stderr.strip()))
    return [json.loads(line, parse_float=decimal.Decimal) for line in r.stdout.splitlines()]


def info_fields(path):
    out = run(tool, "info", path)
    lines = out.splitlines()
    at = next(i for i, l in enumerate(lines) if l.strip().startswith("#"))
    fields = []
    for l in lines[at + 1:]:
        parts = l.split()
        fields.append((parts[1], parts[2], int(parts[3]), int(parts[4])))
    return out, fields


def same(kind, mine, theirs, label):
    """Our JSON value against python3-dbfread's value of a field of that type."""
    if kind in "CV":
        return isinstance(mine, str) and mine.rstrip("\0 ") == (theirs or "")
    if kind in "NF":
        if theirs is None:
            return mine is None
        if isinstance(theirs, int):
            return isinstance(mine, int) and mine == theirs
        return mine is not None and float(mine) == theirs
    if kind == "D":
        if theirs is None:
            return mine in ("", None)
        return mine == theirs.strftime("%Y%m%d")
    if kind == "L":
        return mine is theirs or mine == theirs
    if kind == "I":
        return mine == theirs
    if kind == "B" and isinstance(theirs, float):
        return float(mine) == theirs
    if kind == "Y":
        return decimal.Decimal(mine) == theirs
    if kind == "T":
        if theirs is None:
            return mine in ("", None)
        t = theirs.strftime("%Y-%m-%dT%H:%M:%S")
        if theirs.microsecond:
            t += ".%03d" % (theirs.microsecond // 1000)
        return mine == t
    if kind in "MGPB":
        if isinstance(theirs, bytes) and not isinstance(mine, str):
            data = base64.b64decode(mine["base64"]) if mine else b""
            return data == bytes(theirs) or data == bytes(theirs).rstrip(b"\0")
        text = (theirs or "")
        if isinstance(text, bytes):
            text = text.decode("latin-1")
        # dBASE IV memos: python3-dbfread reads the block header's length past the text.
        text = text.rstrip("\0").replace("\r\n", "\n")
        return mine == text
    raise AssertionError("%s: no comparison for type %s" % (label, kind))


def nulls_by_pydbf(path):
    """Per record, the field names python3-dbf reads as Null (Visual FoxPro only)."""
    import dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    try:
        names = t.field_names
        return [{n.upper() for n in names if rec[n] is dbf.Null} for rec in t]
    finally:
        t.close()


def compare(label, path):
    import dbfread
    encoding = None
    cpg = os.path.splitext(path)[0] + ".cpg"
    if os.path.exists(cpg):
        encoding = open(cpg).read().strip().lower().replace("utf-8", "utf-8")
    theirs = dbfread.DBF(path, encoding=encoding, load=True)
    kinds = {f.name: f.type for f in theirs.fields}
    mine = ours(path)
    # The field list of info against python3-dbfread's.
    out, fields = info_fields(path)
    want = [(f.name, f.type, f.length, f.decimal_count) for f in theirs.fields]
    if fields != want:
        fail("%s: info's fields %s, python3-dbfread's %s" % (label, fields, want))
    nulls = [set()] * len(mine)
    if mine and open(path, "rb").read(1)[0] in (0x30, 0x31, 0x32):
        nulls = nulls_by_pydbf(path)
    live = [r for r in mine if not r["deleted"]]
    dead = [r for r in mine if r["deleted"]]
    compared = 0
    for what, ours_rows, their_rows in (("live", live, theirs.records),
                                        ("deleted", dead, theirs.deleted)):
        if len(ours_rows) != len(their_rows):
            fail("%s: %d %s records, python3-dbfread %d" % (label, len(ours_rows), what,
                                                             len(their_rows)))
            continue
        for o, t in zip(ours_rows, their_rows):
            for name, value in t.items():
                kind = kinds[name]
                if kind == "0":
                    if name in o["fields"]:
                        fail("%s: the system field %s is dumped" % (label, name))
                    continue
                if name not in o["fields"]:
                    fail("%s: record %d has no %s" % (label, o["recno"], name))
                    continue
                got = o["fields"][name]
                if name in nulls[o["recno"] - 1]:
                    if got is not None:
                        fail("%s: record %d %s: python3-dbf reads null, we %r" %
                             (label, o["recno"], name, got))
                    compared += 1
                    continue
                if not same(kind, got, value, label):
                    fail("%s: record %d %s (%s): python3-dbfread %r, we %r" %
                         (label, o["recno"], name, kind, value, got))
                compared += 1
    return compared, out


for label, make in CASES:
    try:
        path = make()
    except Skip as why:
        skipped.append(label)
        print("SKIP: %s: %s" % (label, why))
        continue
    except ImportError as why:
        skipped.append(label)
        print("SKIP: %s: %s" % (label, why))
        continue
    except Exception as e:  # an installed writer that failed is a failure of the test
        fail("%s: the writer failed: %s" % (label, e))
        continue
    try:
        n, out = compare(label, path)
        print("ok: %s: %d values, %s" % (label, n, out.splitlines()[1].strip()))
    except Exception as e:  # a reader or the tool that could not read the file at all
        fail("%s: %s" % (label, e))

# Named formats and code pages in info, for the cases that ran.
expect_info = {
    "db3": ["dBASE III table with a dBASE III memo file", "code page 1252"],
    "fp": ["FoxPro 2 table with a FoxPro memo file"],
    "vfp": ["Visual FoxPro table with a FoxPro memo file"],
    "ogr1": ["dBASE III table", "code page 1252", "from header byte 29"],
    "ogr2": ["UTF-8, from the .CPG file"],
    "xb_8b": ["dBASE IV table with a dBASE IV memo file"],
    "xb_f5": ["FoxPro 2 table with a FoxPro memo file"],
}
for stem, words in expect_info.items():
    path = os.path.join(work, stem + ".dbf")
    if not os.path.exists(path):
        continue
    out = run(tool, "info", path)
    for w in words:
        if w not in out:
            fail("info %s does not say %r:\n%s" % (stem, w, out))

if skipped:
    print("skipped (writer not installed): " + ", ".join(skipped))
if len(skipped) == len(CASES):
    fail("no writer was installed: nothing was compared")
if failures:
    sys.exit(1)
print("all values agree")
