"""quilvara-tool dump gives values exactly as stored: numbers with all their digits and
exponents (as other writers leave them), memo texts whole with their last line end, and
tables without fields (as shapefile attribute tables are) open in info, dump and check.
Usage: tool_exact.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import csv
import io
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(__file__))
from fixtures import memo_file, run_tool, table, write  # noqa
from readers import arguments, fail, ours  # noqa

src, build, work, tool = arguments()
os.chdir(work)


def run(*args):
    return run_tool(tool, *args)



# Numbers as stored: (raw text of an N 12 3 field, JSON text, CSV text).
numbers = [
    (b"1.111049E-01", "1.111049E-01", "1.111049E-01"),
    (b"   0.1234567", "0.1234567", "0.1234567"),
    (b"      12.500", "12.500", "12.500"),
    (b"       -.250", "-0.250", "-.250"),
    (b"        +007", "7", "+007"),
    (b"         42.", "42", "42."),
    (b"     -1.5e+3", "-1.5e+3", "-1.5e+3"),
    (b"            ", "null", ""),
    (b"        1a2 ", '"1a2"', "1a2"),  # not a number: printed as stored, and said
]
DAMAGED = 'X.DBF: record 9, N: not a number (bytes "        1a2 ")'  # on stderr, status 1
fields = [("N", "N", 12, 3), ("NOTES", "M", 10, 0)]
texts = [b"first line\r\nlast line\r\n\x1a\x1a", b"wrapped \x8d\nline, no end\x1a", b"one\r\n" + b"x" * 700 + b"\r\n\x1a"]
memo, blocks = memo_file(texts)
links = [b"%10d" % blocks[0], b"%10d" % blocks[1], b"%10d" % blocks[2]] + [b" " * 10] * (len(numbers) - 3)
write("X.DBF", table(fields, [[b" ", raw, link] for (raw, _, _), link in zip(numbers, links)]))
write("X.DBT", memo)
rc, out, err = run("dump", "--json", "X")
if rc != 1 or err.strip() != "quilvara-tool: " + DAMAGED:
    fail("dump --json: %d %r" % (rc, err))
lines = out.splitlines()
for (raw, want, _), line in zip(numbers, lines):
    number = line.split('"N": ')[1].split(",")[0]
    if number != want:
        fail("JSON of %r: %r, expected %r" % (raw, number, want))
    json.loads(line)
memos = [json.loads(line)["fields"]["NOTES"] for line in lines]
want_memos = ["first line\nlast line\n", "wrapped \nline, no end", "one\n" + "x" * 700 + "\n"] + [""] * (len(numbers) - 3)
if memos != want_memos:
    fail("memo texts: %r" % memos)
rc, out, err = run("dump", "X")
rows = list(csv.reader(io.StringIO(out)))
if rc != 1 or DAMAGED not in err or rows[0] != ["*", "N", "NOTES"] or [r[0] for r in rows[1:]] != [""] * len(numbers) \
        or [r[1] for r in rows[1:]] != [c for _, _, c in numbers] or [r[2] for r in rows[1:]] != want_memos:
    fail("CSV dump: %r" % rows)

# A dumped memo imported again gives the same text.
run("create", "Y", "NOTES:M")
with open("y.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["NOTES"])
    w.writerow([want_memos[0]])
rc, out, err = run("import", "Y", "y.csv")
if rc != 0 or [r["fields"]["NOTES"] for r in ours(tool, "Y")] != [want_memos[0]]:
    fail("dump and import of a memo: %r %r" % (err, ours(tool, "Y")))

# Tables without fields: header length 33, record length 1, records are their flags.
for count in (0, 3, 40):
    name = "Z%d.DBF" % count
    write(name, table([], [[b"*" if i == 1 else b" "] for i in range(count)]))
    rc, out, err = run("info", name)
    if rc != 0 or "records:        %d" % count not in out or "fields:         0" not in out:
        fail("info of a table without fields (%d records): %r %r" % (count, out, err))
    rc, out, err = run("dump", "--json", name)
    got = [json.loads(line) for line in out.splitlines()]
    want = [{"recno": i + 1, "deleted": i == 1, "fields": {}} for i in range(count)]
    if rc != 0 or got != want:
        fail("dump of a table without fields (%d records): %r %r" % (count, got, err))
    rc, out, err = run("dump", name)
    # One column, the deletion flag: an empty flag is written "" so no record is a blank line.
    if rc != 0 or out != "*\n" + "".join("*\n" if i == 1 else '""\n' for i in range(count)):
        fail("CSV dump of a table without fields: %r %r" % (out, err))
    rc, out, err = run("check", name)
    if rc != 0 or not out.endswith(": ok\n"):
        fail("check of a table without fields: %r %r" % (out, err))

shutil.rmtree(work, ignore_errors=True)
print("quilvara-tool dump: values exactly as stored; tables without fields")
