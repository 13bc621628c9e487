"""quilvara-tool import reads back what dump writes: for a table made by the tool with
every type, dump then import into a new table of the same layout gives the same record
bytes and memo file (deleted records, single empty values, blank numbers, 15-digit whole
numbers, a number with an exponent, memos, control bytes); numbers are stored from
their digits, never rounded; text that is not well-formed UTF-8 is refused with record
and field, and so is a table whose texts are in another code page than 437.
Usage: tool_import_e2e.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "table", "interop"))
from readers import arguments, fail  # noqa

src, build, work, tool = arguments()
os.chdir(work)


def run(*args):
    r = subprocess.run([tool, *args], capture_output=True, timeout=60)
    return r.returncode, r.stdout, r.stderr.decode("utf-8")


def must(*args):
    rc, out, err = run(*args)
    if rc != 0:
        fail("%s: status %d: %s" % (" ".join(args), rc, err))
    return out


def records(name):
    """The header (the date bytes 1-3 blanked) and the records' bytes of a table."""
    with open(name, "rb") as f:
        data = f.read()
    count, hl, rl = struct.unpack_from("<IHH", data, 4)
    return data[:1] + b"\0\0\0" + data[4:hl], data[hl:hl + count * rl], count


def read(name):
    with open(name, "rb") as f:
        return f.read()


LAYOUT = "NAME:C:20,QTY:N:5,BIG:N:15,COST:N:10:2,RATIO:F:12:3,BOUGHT:D,OK:L,NOTES:M"
# The original: made by create and import, every kind of value.
with open("orig.csv", "wb") as f:
    f.write(b"*,NAME,QTY,BIG,COST,RATIO,BOUGHT,OK,NOTES\n"
            b",Caf\xc3\xa9 au lait,7,999999999999999,12.50,1.111049E-01,19910517,T,\"two\nlines\n\"\n"
            b"*,deleted one,-3,-99999999999999,-0.25,0.500,20000229,F,gone\n"
            b",,,,,,,,\n"                                       # every value empty
            b",esc\\x1B[1m and \\x5Cx41,0,123456789012345,0.00,-1.5E+3,,,\"bell\\x07 in\nline\"\n"
            b"*,,,,,,,,\n"                                      # deleted and empty
            b",\"quoted, comma\",12345,1,99999.99,,20991231,F,\"" + b"y" * 255 + b"\n\"\n")
must("create", "A", LAYOUT)
must("import", "A", "orig.csv")
head_a, recs_a, count_a = records("A.DBF")
if count_a != 6:
    fail("the original has %d records" % count_a)
dump_a = must("dump", "A")
with open("a.csv", "wb") as f:
    f.write(dump_a)
for want in (b"\n*,deleted one,", b"\n,,,,,,,,\n", b"\n*,,,,,,,,\n", b"999999999999999",
             b"1.111049E-01", b"esc\\x1B[1m and \\x5Cx41", b"bell\\x07 in\nline\n"):
    if want not in dump_a:
        fail("dump of the original lacks %r: %r" % (want, dump_a))
# The copy: the same layout, the dump imported.
must("create", "B", LAYOUT)
must("import", "B", "a.csv")
head_b, recs_b, count_b = records("B.DBF")
if (head_a, recs_a, count_a) != (head_b, recs_b, count_b):
    fail("dump then import changed the records:\n%r\n%r" % (recs_a, recs_b))
if read("A.DBT") != read("B.DBT"):
    fail("dump then import changed the memo file")
if must("dump", "B") != dump_a:
    fail("the copy dumps differently")
# The stored bytes: numbers from their digits, blanks as blanks.
rl = len(recs_a) // count_a
first, empty = recs_a[:rl], recs_a[2 * rl:3 * rl]
if first[21:26] != b"    7" or first[26:41] != b"999999999999999" or first[41:51] != b"     12.50" \
        or first[51:63] != b"1.111049E-01" or first[63:71] != b"19910517" or first[71:72] != b"T":
    fail("the first record's bytes: %r" % first)
if empty[:1] != b" " or empty[1:-10] != b" " * (rl - 11) or empty[-10:] != b" " * 10:
    fail("an empty record is not blank: %r" % empty)
if recs_a[rl:rl + 1] != b"*" or recs_a[4 * rl:4 * rl + 1] != b"*":
    fail("the deletion flags: %r" % recs_a)

# A table of one field: every line of a CSV of one column is a record; dump writes its
# deletion flag first, so an empty value never makes a blank line.
must("create", "S", "ONLY:C:5")
with open("s.csv", "wb") as f:
    f.write(b'ONLY\n\nx\n""\n')
must("import", "S", "s.csv")
if must("dump", "S") != b'*,ONLY\n,\n,x\n,\n':
    fail("the one-column import: %r" % must("dump", "S"))
must("create", "S2", "ONLY:C:5")
with open("s2.csv", "wb") as f:
    f.write(must("dump", "S"))
must("import", "S2", "s2.csv")
if records("S.DBF")[1:] != records("S2.DBF")[1:]:
    fail("the one-column table does not come back")
# A CSV from elsewhere: a byte order mark, CR LF line ends, memo lines ended by CR LF,
# an escaped line feed in a memo (a line end: a memo holds no other).
must("create", "E", "NAME:C:5,NOTES:M")
with open("e.csv", "wb") as f:
    f.write(b'\xef\xbb\xbfNAME,NOTES\r\nab,"one\r\ntwo\r\n"\r\ncd,x\\x0Ay\r\n')
must("import", "E", "e.csv")
if must("dump", "E") != b'*,NAME,NOTES\n,ab,"one\ntwo\n"\n,cd,"x\ny\n"\n':
    fail("a CSV with CR LF and a byte order mark: %r" % must("dump", "E"))

# Blank lines of a CSV of several columns hold no record.
must("create", "W", "A:C:2,B:C:2")
with open("w.csv", "wb") as f:
    f.write(b"A,B\nx,y\n\n,\n")
must("import", "W", "w.csv")
if records("W.DBF")[2] != 2:
    fail("blank line in a CSV of two columns: %r" % (records("W.DBF"),))

# Refused, nothing appended: values that would change, text that is not UTF-8.
must("create", "R", LAYOUT)
before = read("R.DBF")
refused = [
    (b"COST\n1.234\n", "record 1, COST", "3 decimals"),
    (b"QTY\n2.5\n", "record 1, QTY", "not rounded"),
    (b"BIG\n1234567890123456\n", "record 1, BIG", "too wide"),
    (b"QTY\n1,2\n", "record 1", "2 values for 1 columns"),
    (b"*,NAME\nX,a\n", "record 1, the deletion flag", "not a deletion flag"),
    (b"NAME\nok\nbad\xc0\x9b\n", "record 2, NAME", "not valid UTF-8 (bytes C0 9B at byte 4)"),
    (b"NAME\n\xc0\x80\n", "record 1, NAME", "not valid UTF-8"),
    (b"NAME\n\xed\xa0\x80\n", "record 1, NAME", "not valid UTF-8"),
    (b"NAME\n\xf4\x90\x80\x80\n", "record 1, NAME", "not valid UTF-8"),
    (b"NAME\ncut \xe2\x82\n", "record 1, NAME", "not valid UTF-8"),
    (b"NAME\n\\xC0\\x9B\n", "record 1, NAME", "not valid UTF-8"),  # escaped overlong
    (b"NOTES\n\"line\n\xc0\x9b\"\n", "record 1, NOTES", "not valid UTF-8"),
    (b"NAME,NAME\na,b\n", "NAME", "given twice"),
    # What the memo file cannot hold inside a line.
    (b"NOTES\n\"a\\x0Db\"\n", "record 1, NOTES", "carriage return"),
    (b"NOTES\nend\\x1Amark\n", "record 1, NOTES", "byte 1A"),
    (b"NOTES\ncitt\xc3\xac\n", "record 1, NOTES", "byte 8D"),
]
for csv, where, what in refused:
    with open("r.csv", "wb") as f:
        f.write(csv)
    rc, out, err = run("import", "R", "r.csv")
    if rc != 1 or where not in err or what not in err:
        fail("import of %r: status %d, %r" % (csv, rc, err))
    if read("R.DBF") != before:
        fail("a refused import of %r changed the table" % csv)

# A table whose texts the reading commands take in another code page (a .CPG file
# beside it, header byte 29 of a shapefile writer) gets no code page 437 bytes.
with open("m.csv", "wb") as f:
    f.write(b"NAME\nM\xc3\xbcller\n")
for table, cpg, driver, words in [("U", b"UTF-8\n", 0, "UTF-8, from the .CPG file"),
                                  ("P", None, 0x57, "1252 (ANSI), from header byte 29")]:
    must("create", table, "NAME:C:20")
    if cpg:
        with open(table + ".CPG", "wb") as f:
            f.write(cpg)
    with open(table + ".DBF", "r+b") as f:
        f.seek(29)
        f.write(bytes([driver]))
    before = read(table + ".DBF")
    rc, out, err = run("import", table, "m.csv")
    if rc != 1 or words not in err or "code page 437 only. Nothing was changed." not in err:
        fail("import into a table of %s: status %d, %r" % (words, rc, err))
    if read(table + ".DBF") != before:
        fail("a refused import into a table of %s changed it" % words)
print("ok")
