"""quilvara-tool check on damaged tables, memo files and index files: every kind of
damage is found with its record, field and the bytes found, the status is 1 and the
summary counts the problems; --json gives one object a finding; a sound set of files
gives "ok" and status 0; no file is ever written.
Usage: tool_damage.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import json
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from fixtures import (check_json, memo_file, old_table, run_tool, table, unprivileged,  # noqa
                      unprivileged_copies, write)
from readers import arguments, fail  # noqa

src, build, work, tool = arguments()
os.chdir(work)


def run(*args):
    return run_tool(tool, *args)


def findings(*files):
    return check_json(tool, *files)



FIELDS = [("TITLE", "C", 8, 0), ("QTY", "N", 5, 0), ("COST", "N", 12, 3), ("BOUGHT", "D", 8, 0),
          ("OK", "L", 1, 0), ("NOTES", "M", 10, 0)]
GOOD = [b" ", b"Plain   ", b"   12", b"1.111049E-01", b"19960229", b"T", b"         1"]
GOOD2 = [b"*", b"Other   ", b"  -3.", b"      12.500", b"        ", b"?", b"          "]
MEMO, _ = memo_file([b"two\r\nlines\r\n\x1a\x1a"])


def with_value(row, i, value):
    r = list(row)
    r[i] = value
    return r


# A sound table with numbers as other writers store them, a blank date and memo link.
write("G.DBF", table(FIELDS, [GOOD, GOOD2]))
write("G.DBT", MEMO)
rc, out, err = run("check", "G")
if rc != 0 or out.strip().splitlines()[-1] != "G.DBF, G.DBT: ok":
    fail("check of a sound table: %d %r %r" % (rc, out, err))

# Damage in values: (field index in the row, bytes, field name, words).
values = [
    (0, b"#", None, "deletion flag"),
    (2, b"  1a2", "QTY", "not a number"),
    (2, b"1.2.3", "QTY", "not a number"),
    (2, b"    -", "QTY", "not a number"),
    (2, b"12   ", "QTY", "not right-aligned"),
    (3, b"    1.5E+   ", "COST", "not a number"),
    (4, b"19950229", "BOUGHT", "not a date"),
    (4, b"1995013 ", "BOUGHT", "not a date"),
    (5, b"X", "OK", "not a logical"),
    (6, b"     1x   ", "NOTES", "not a block number"),
]
UNLINKED = with_value(GOOD, 6, b"          ")
for i, raw, field, words in values:
    write("D.DBF", table(FIELDS, [GOOD, with_value(UNLINKED, i, raw)]))
    shutil.copy("G.DBT", "D.DBT")
    before = open("D.DBF", "rb").read(), open("D.DBT", "rb").read()
    rc, found, summary = findings("D")
    hits = [f for f in found if words in f["problem"]]
    if rc != 1 or len(found) != 1 or not hits:
        fail("%r in %s: status %d, findings %r" % (raw, field, rc, found))
    f = hits[0]
    if f["record"] != 2 or f["field"] != field or f["found"] != raw.decode("cp437") or f["severity"] != "problem":
        fail("%r: the finding does not name record 2, %s and the bytes: %r" % (raw, field, f))
    if summary["problems"] != 1 or summary["summary"] != "1 problem":
        fail("%r: summary %r" % (raw, summary))
    if (open("D.DBF", "rb").read(), open("D.DBT", "rb").read()) != before:
        fail("check wrote to the files")

# The plain report names the record, the field and the bytes too.
write("D.DBF", table(FIELDS, [GOOD, with_value(UNLINKED, 2, b"1.2.3")]))
rc, out, _ = run("check", "D.DBF")
want = 'D.DBF: record 2, QTY: not a number (found "1.2.3")'
if rc != 1 or want not in out.splitlines() or out.splitlines()[-1] != "D.DBF, D.DBT: 1 problem":
    fail("plain report: %r" % out)

# The null markers other writers store for a value they have not got are warnings only,
# named with the record, field and bytes: (field index in the row, bytes, field name).
null_markers = [
    (2, b"*****", "QTY"),
    (3, b"************", "COST"),
    (4, b"00000000", "BOUGHT"),
]
for i, raw, field in null_markers:
    write("Z.DBF", table(FIELDS, [GOOD, with_value(UNLINKED, i, raw)]))
    shutil.copy("G.DBT", "Z.DBT")
    rc, found, summary = findings("Z")
    if rc != 0 or len(found) != 1 or found[0]["severity"] != "warning" or found[0]["record"] != 2 \
            or found[0]["field"] != field or found[0]["found"] != raw.decode() \
            or "null" not in found[0]["problem"] or summary["problems"] != 0 or summary["warnings"] != 1:
        fail("null marker %r in %s: status %d, findings %r %r" % (raw, field, rc, found, summary))

# Tables the writers of shapefile attribute tables make, with a value left out in each
# field: their null markers give warnings and status 0.
writers = []
if shutil.which("dbfcreate") and shutil.which("dbfadd"):
    os.makedirs("shp", exist_ok=True)
    subprocess.run(["dbfcreate", "shp/S", "-s", "NAME", "10", "-n", "QTY", "5", "0", "-n", "COST", "10", "3"],
                   check=True)
    subprocess.run(["dbfadd", "shp/S", "abc", "", ""], check=True)
    subprocess.run(["dbfadd", "shp/S", "x", "12", "1.5"], check=True)
    writers.append(("shp/S.dbf", 2))
if shutil.which("ogr2ogr"):
    os.makedirs("ogr", exist_ok=True)
    with open("ogr/in.csv", "w") as f:
        f.write("NAME,QTY,BOUGHT\nabc,,\nx,12,2001/09/11\n")
    with open("ogr/in.csvt", "w") as f:
        f.write('"String(10)","Integer(5)","Date"\n')
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "ogr/out", "ogr/in.csv"], check=True,
                   capture_output=True)
    writers.append(("ogr/out/in.dbf", 2))
for name, nulls in writers:
    rc, found, summary = findings(name)
    if rc != 0 or summary["problems"] != 0 or summary["warnings"] != nulls \
            or any(f["record"] != 1 or f["severity"] != "warning" for f in found):
        fail("null markers of another writer in %s: status %d, findings %r %r" % (name, rc, found, summary))

# Bytes the code page lacks are a warning only: status 0.
write("W.DBF", table(FIELDS, [with_value(GOOD, 1, b"Ta\x01b    ")]))
shutil.copy("G.DBT", "W.DBT")
rc, found, summary = findings("W")
if rc != 0 or len(found) != 1 or found[0]["severity"] != "warning" or found[0]["field"] != "TITLE" \
        or "code page 437" not in found[0]["problem"] or summary["warnings"] != 1:
    fail("a control byte in a character field: %d %r %r" % (rc, found, summary))
write("W.DBF", table(FIELDS, [with_value(GOOD, 1, b"Ta\x81b    ")], code_page=0x03))
rc, found, _ = findings("W")
if rc != 0 or len(found) != 1 or "code page 1252" not in found[0]["problem"]:
    fail("a byte code page 1252 lacks: %d %r" % (rc, found))

# The code page the texts are judged in: --encoding, else a .CPG file, else header byte
# 29 (here 1 = 437). (.CPG text or None, --encoding or None, TITLE bytes, words or None.)
code_page_cases = [
    (None, None, b"Gr\xfcn    ", None),              # 437: every byte a character
    ("UTF-8\n", None, b"Gr\xc3\xbcn   ", None),     # the .CPG file wins
    ("UTF-8\n", None, b"Gr\xc3n    ", "UTF-8 holds no character"),
    ("UTF-8\n", "1252", b"Gr\x81n    ", "code page 1252 holds no character"),
    (None, "1252", b"Gr\xfcn    ", None),
]
for cpg, encoding, title, words in code_page_cases:
    write("C.DBF", table(FIELDS, [with_value(GOOD, 1, title)]))
    shutil.copy("G.DBT", "C.DBT")
    if os.path.exists("C.CPG"):
        os.remove("C.CPG")
    if cpg is not None:
        write("C.CPG", cpg.encode())
    args = (["--encoding", encoding] if encoding else []) + ["C"]
    rc, found, _ = findings(*args)
    if rc != 0 or (words is None and found) or (words is not None and (
            len(found) != 1 or words not in found[0]["problem"] or found[0]["severity"] != "warning")):
        fail("code page %r %r %r: %d %r" % (cpg, encoding, title, rc, found))

# An append stopped between the header that counts its record and the record's first byte:
# the last counted record begins with the end mark. No reader counts it: a warning, status 0,
# and the records before it are checked as usual.
cut = table(FIELDS, [GOOD, with_value(GOOD, 0, b"\x1a")])
write("A.DBF", cut[:-1])
shutil.copy("G.DBT", "A.DBT")
rc, found, summary = findings("A")
if rc != 0 or len(found) != 1 or found[0]["severity"] != "warning" or found[0]["record"] != 2 \
        or "append stopped" not in found[0]["problem"] or summary["problems"] != 0:
    fail("an append stopped before its first byte: %d %r %r" % (rc, found, summary))
write("A.DBF", table(FIELDS, [GOOD, with_value(GOOD2, 1, b"Bad\x1a    ")]))
rc, found, _ = findings("A")
if rc != 0 or len(found) != 1 or found[0]["record"] != 2 or "code page" not in found[0]["problem"]:
    fail("an end mark inside a record is not an append stopped: %d %r" % (rc, found))

# Memo damage: (memo bytes, links of the two records, words).
two, blocks = memo_file([b"first\r\n\x1a", b"second\r\n\x1a"])
no_end, _ = memo_file([b"first\r\n\x1a", b"cut off" + b"x" * 600])
memo_cases = [
    (two[:4].replace(two[:4], struct.pack("<I", 0)) + two[4:], (b"         1", b"         2"), "next free block is 0"),
    (struct.pack("<I", 9) + two[4:], (b"         1", b"         2"), "past the end of the file"),
    (struct.pack("<I", 1) + two[4:], (b"         1", b"         1"), "inside the"),
    (two, (b"         1", b"         7"), "beyond the end of the file"),
    (two, (b"         1", b"         1"), "also the memo of record 1"),
    (no_end[:len(no_end) - 10], (b"         1", b"         2"), "no end mark"),
    (two[:300], (b"          ", b"          "), "shorter than its header"),
]
for memo, links, words in memo_cases:
    write("M.DBF", table(FIELDS, [with_value(GOOD, 6, links[0]), with_value(GOOD, 6, links[1])]))
    write("M.DBT", memo)
    rc, found, summary = findings("M")
    if rc != 1 or not any(words in f["problem"] and f["file"] == "M.DBT" for f in found):
        fail("memo damage %r: status %d, findings %r" % (words, rc, found))
# Links that do not each name a text of their own: (memo texts, links of records 1 to 3,
# words, the record the finding names).
long_text = b"a long first memo " * 40 + b"\r\n\x1a\x1a"  # 722 bytes: blocks 1 and 2
lost_mark = b"first\r\n" + b"\0\0"  # its end marks overwritten, then the padding
link_cases = [
    # Record 2 links block 2, inside the text of record 1 (blocks 1 and 2).
    ([long_text, b"third\r\n\x1a\x1a"], (b"         1", b"         2", b"         3"),
     "lies inside the memo of record 1, NOTES (from block 1), not at the start of a text", 2),
    # Records 1 and 3 share the text at block 1.
    ([b"first\r\n\x1a\x1a", b"second\r\n\x1a\x1a"], (b"         1", b"         2", b"         1"),
     "also the memo of record 1, NOTES: two records share one text", 3),
    # The text at block 1 lost its end mark and runs into the text of record 2.
    ([lost_mark, b"second\r\n\x1a\x1a", b"third\r\n\x1a\x1a"], (b"         1", b"         2", b"         3"),
     "the memo at block 1 has no end mark 0x1A before block 2, the memo of record 2, NOTES", 1),
]
for texts, links, words, record in link_cases:
    memo, _ = memo_file(texts)
    write("L.DBF", table(FIELDS, [with_value(GOOD, 6, link) for link in links]))
    write("L.DBT", memo)
    rc, found, summary = findings("L")
    hits = [f for f in found if words in f["problem"]]
    if rc != 1 or len(found) != 1 or not hits or hits[0]["record"] != record or hits[0]["field"] != "NOTES" \
            or hits[0]["found"] != links[record - 1].decode() or hits[0]["file"] != "L.DBT":
        fail("memo links %r: status %d, findings %r" % (words, rc, found))

# A link past the next free block of a memo file that still holds it.
write("M.DBF", table(FIELDS, [with_value(GOOD, 6, b"         1"), with_value(GOOD, 6, b"         2")]))
write("M.DBT", struct.pack("<I", 2) + two[4:])
rc, found, _ = findings("M")
f = [f for f in found if "at or past the next free block 2" in f["problem"]]
if rc != 1 or not f or f[0]["record"] != 2 or f[0]["field"] != "NOTES" or f[0]["found"] != "         2":
    fail("a link at the next free block: %r" % found)

# Header damage: a cut table, a zero-field table that is sound, a table with records
# after its end.
write("H.DBF", table(FIELDS[:2], [[b" ", b"abcdefgh", b"    1"]] * 3)[:-5])
rc, found, _ = findings("H")
if rc != 1 or not any("header says 3 records" in f["problem"] for f in found):
    fail("a cut table: %r" % found)

# What a writer killed before its headers were written leaves: a record past the count
# and a memo text past the next free block, linked by no counted record. Warnings only.
killed = table(FIELDS, [with_value(GOOD, 6, b"         1"), with_value(GOOD, 6, b"         2")])
write("K.DBF", killed[:4] + struct.pack("<I", 1) + killed[8:])  # counts one of the two
write("K.DBT", struct.pack("<I", 2) + two[4:])
rc, found, summary = findings("K")
if rc != 0 or sorted(f["severity"] for f in found) != ["warning", "warning"] or not any(
        "after the last record" in f["problem"] for f in found) or not any(
        "free space" in f["problem"] for f in found):
    fail("what a killed writer leaves: %d %r" % (rc, found))

# A replacement of the files left half done (its intent file beside the table).
shutil.copy("G.DBF", "R.DBF")
shutil.copy("G.DBT", "R.DBT")
write("R.$$R", b"QUILVARA REPLACE\n$$F DBF\nEND\n")
rc, found, _ = findings("R")
if rc != 1 or not any("left half done (R.$$R)" in f["problem"] for f in found):
    fail("an intent file beside the table: %r" % found)

# A version byte of no known format: one finding naming it, nothing else.
write("V.DBF", b"\x77" + table(FIELDS, [GOOD])[1:])
rc, found, _ = findings("V")
if rc != 1 or len(found) != 1 or "version byte 0x77" not in found[0]["problem"] or found[0]["found"] != "w":
    fail("an unknown version byte: %d %r" % (rc, found))

# A memo file or report form named where the table belongs is named as what it is.
write("F.FRM", b"\x02\x00" + b"\0" * 1988)
for args, words in ((["G.DBT"], "G.DBT is a memo file; name its table"),
                    (["--json", "G.DBT"], "G.DBT is a memo file; name its table"),
                    (["G", "G.DBT"], "G.DBT is a memo file; name its table"),
                    (["F.FRM"], "F.FRM is a report form, not a table")):
    rc, out, err = run("check", *args)
    if rc != 1 or words not in err or out:
        fail("check %s: %d %r %r" % (args, rc, out, err))

# Missing memo file.
write("N.DBF", table(FIELDS, [GOOD]))
rc, found, _ = findings("N")
if rc != 1 or not any(f["file"] == "N.DBT" and "cannot be read" in f["problem"] for f in found):
    fail("a missing memo file: %r" % found)

# Tables of the older layout (version byte 0x02, 16-byte descriptors, a 521-byte header).
# The second field's name puts an X (a 1252 mark in the newer layout) at byte 29: this
# layout has no code page byte, so a byte 81 is code page 437's character, no warning.
OLD_FIELDS = [("TITLE", "C", 8, 0), ("QTYBOX", "N", 5, 0), ("COST", "N", 12, 3),
              ("BOUGHT", "D", 8, 0), ("OK", "L", 1, 0)]
OLD_GOOD = with_value(GOOD[:6], 1, b"Pl\x81in   ")
write("O.DBF", old_table(OLD_FIELDS, [OLD_GOOD, GOOD2[:6]]))
rc, out, err = run("check", "O")
if rc != 0 or out != "O.DBF: ok\n":
    fail("check of a sound table of the older layout: %d %r %r" % (rc, out, err))
rc, out, err = run("info", "O")
for want in ("version:        0x02\n", "last update:    1984-07-04\n", "records:        2\n",
             "header length:  521\n", "record length:  35\n", "fields:         5\n",
             "  2   QTYBOX     N        5    0      9\n"):
    if rc != 0 or want not in out:
        fail("info of a table of the older layout: no %r in %r %r" % (want, out, err))
rc, out, err = run("dump", "--json", "O")
rows = [json.loads(line) for line in out.splitlines()]
if rc != 0 or [r["deleted"] for r in rows] != [False, True] or rows[0]["fields"] != {
        "TITLE": "Pl\u00fcin", "QTYBOX": 12, "COST": 0.1111049, "BOUGHT": "19960229", "OK": True}:
    fail("dump of a table of the older layout: %r %r" % (rows, err))
# Records appended by the engine go where the checker looks for them.
with open("o.csv", "w") as f:
    f.write("TITLE,QTYBOX,COST,BOUGHT,OK\nNew,7,2.5,20010911,F\n")
rc, out, err = run("import", "O", "o.csv")
rc2, out2, err2 = run("check", "O")
rc3, out3, _ = run("dump", "O")
if rc != 0 or rc2 != 0 or out2 != "O.DBF: ok\n" or out3.splitlines()[-1] != ",New,7,2.500,20010911,F":
    fail("a record appended to a table of the older layout: %r %r %r %r" % (err, out2, err2, out3))
# The same record checks, found with record, field and bytes.
for i, raw, field, words in values:
    if field == "NOTES":
        continue
    write("OD.DBF", old_table(OLD_FIELDS, [OLD_GOOD, with_value(GOOD2[:6], i, raw)]))
    rc, found, _ = findings("OD")
    if rc != 1 or len(found) != 1 or words not in found[0]["problem"] or found[0]["record"] != 2 \
            or found[0]["field"] != {"QTY": "QTYBOX"}.get(field, field) or found[0]["found"] != raw.decode("cp437"):
        fail("%r in %s in a table of the older layout: %d %r" % (raw, field, rc, found))
write("OD.DBF", old_table(OLD_FIELDS, [with_value(OLD_GOOD, 1, b"Pl\x07in   ")]))
rc, found, _ = findings("OD")
if rc != 0 or len(found) != 1 or found[0]["severity"] != "warning" or "code page 437" not in found[0]["problem"]:
    fail("a control byte in a table of the older layout: %d %r" % (rc, found))
# Header damage: (bytes, words of the finding).
full = old_table([("F%d" % n, "C", 1, 0) for n in range(32)], [[b" "] + [b"x"] * 32])
old_cases = [
    (old_table(FIELDS, [GOOD]), "memo field in a table of the older layout"),
    # The end mark missing at 520; a 0D in the first record, where a next descriptor
    # would begin, is no end mark.
    (full[:520] + b"X" + full[521:536] + b"\r" + full[537:], "do not end with 0x0D inside the 521-byte header"),
    (old_table(OLD_FIELDS, [OLD_GOOD, GOOD2[:6]], count=5), "header says 5 records but the file holds only 2"),
    (old_table(OLD_FIELDS, [OLD_GOOD])[:300], "shorter than the 521-byte header"),
    (old_table(OLD_FIELDS, [OLD_GOOD])[:6] + struct.pack("<H", 30) + old_table(OLD_FIELDS, [OLD_GOOD])[8:],
     "record length 30 but the fields add up to 35"),
]
for data, words in old_cases:
    write("OH.DBF", data)
    rc, found, _ = findings("OH")
    if rc != 1 or not any(words in f["problem"] for f in found):
        fail("%r in a table of the older layout: %d %r" % (words, rc, found))
write("OH.DBF", full)
rc, found, _ = findings("OH")
if rc != 0 or found:
    fail("32 fields filling the older header: %d %r" % (rc, found))

# The commands that only read work on read-only files in a read-only folder (as a user
# the permissions hold for) and change nothing.
os.makedirs("ro")
for f in ("G.DBF", "G.DBT"):
    shutil.copy(f, "ro")
    os.chmod(os.path.join("ro", f), 0o444)
os.chmod("ro", 0o555)
with unprivileged_copies(tool, "ro") as (ro_tool, ro):
    before = [open(os.path.join(ro, f), "rb").read() for f in ("G.DBF", "G.DBT")]
    for args in (["check"], ["dump", "--json"], ["dump"], ["info"]):
        r = subprocess.run(unprivileged() + [ro_tool, *args, os.path.join(ro, "G")],
                           capture_output=True, text=True)
        if r.returncode != 0 or not r.stdout:
            fail("%s on read-only files: %r %r" % (args, r.stdout, r.stderr))
    if [open(os.path.join(ro, f), "rb").read() for f in ("G.DBF", "G.DBT")] != before:
        fail("a reading command changed a read-only file")
os.chmod("ro", 0o755)

shutil.rmtree(work, ignore_errors=True)
print("quilvara-tool check: damage found with record, field and bytes")
