"""Shared helpers of the interop checks: reading a table with our tool and with the
independent readers, and comparing the values field by field."""
import json
import os
import shutil
import subprocess
import sys


def arguments():
    """SOURCE_DIR BUILD_DIR WORK_DIR from the command line, the work dir made afresh;
    gives them with the path of quilvara-tool."""
    src, build, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return src, build, work, os.path.join(build, "bin", "quilvara-tool")


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def ours(tool, path):
    out = subprocess.run([tool, "dump", "--json", path], capture_output=True, text=True)
    if out.returncode != 0:
        fail("quilvara-tool dump %s: %s" % (path, out.stderr.strip()))
    return [json.loads(line) for line in out.stdout.splitlines()]


def check_ok(tool, path):
    out = subprocess.run([tool, "check", path], capture_output=True, text=True)
    if out.returncode != 0:
        fail("quilvara-tool check %s: %s" % (path, (out.stdout + out.stderr).strip()))


def memo_text(v):
    """A memo as our dump gives it: the whole text, every line end as LF."""
    if v is None:
        return ""
    if isinstance(v, bytes):
        v = v.decode("cp437")
    return v.replace("\r\n", "\n").replace("\x8d\n", "\n")


def norm(kind, v, dec=0):
    """Values of any reader in the form of our JSON dump."""
    if kind == "M":
        return memo_text(v)
    if kind == "D":
        if v is None or v == "":
            return ""
        if hasattr(v, "strftime"):
            return v.strftime("%Y%m%d")
        return str(v).replace("-", "")
    if kind in "NF":
        if v is None or v == "":
            return None
        return round(float(v), dec)
    if kind == "L":
        return v
    return (v or "").rstrip()


def dbfread_records(path):
    import dbfread
    t = dbfread.DBF(path, encoding="cp437", char_decode_errors="strict", load=True)
    kinds = {f.name: (f.type, f.decimal_count) for f in t.fields}
    return [{k: norm(kinds[k][0], v, kinds[k][1]) for k, v in r.items()} for r in t.records]


def dbf_records(path):
    import dbf
    t = dbf.Table(path, codepage="cp437")
    t.open(dbf.READ_ONLY)
    try:
        names = t.field_names
        out = []
        for rec in t:
            if dbf.is_deleted(rec):
                continue
            row = {}
            for n in names:
                info = t.field_info(n)
                kind = chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type)
                kind = kind[-1] if kind else "C"
                row[n.upper()] = norm(kind, rec[n], info.decimal)
            out.append(row)
        return out
    finally:
        t.close()


def live(records):
    return [r for r in records if not r["deleted"]]


def compare(label, expected, got):
    if len(expected) != len(got):
        fail("%s: %d records expected, %d read" % (label, len(expected), len(got)))
    for i, (e, g) in enumerate(zip(expected, got), 1):
        for k, v in e.items():
            gv = g.get(k)
            if isinstance(v, float) or isinstance(gv, float):
                same = v is not None and gv is not None and abs(float(v) - float(gv)) < 1e-6
            else:
                same = v == gv
            if not same:
                fail("%s: record %d field %s: expected %r, read %r" % (label, i, k, v, gv))
