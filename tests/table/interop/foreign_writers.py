"""Tables with memo fields written by python3-dbf and by Perl XBase, opened and read
by ours with the values they were given (memo texts included), and passing our check.
Usage: foreign_writers.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import datetime
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from readers import arguments, check_ok, fail, ours  # noqa

src, build, work, tool = arguments()

ROWS = [
    ("Harbour Trader", 3, 39.95, datetime.date(1991, 5, 17), True,
     "Two lines\nof comments"),
    ("Moonrock Miner", 0, 2.0, None, False, ""),
    ("Ostra C", 12, 450.0, datetime.date(1990, 12, 31), True,
     "\n".join("line %d of a memo longer than one block, padded out" % i for i in range(20))),
    ("M\u00fcller Tools \u00c9dition", 1, 0.5, datetime.date(2001, 2, 3), False, "caf\u00e9 cr\u00e8me"),
]


def expected(row):
    title, qty, cost, when, ok, notes = row
    return {"TITLE": title, "QTY": qty, "COST": cost,
            "BOUGHT": when.strftime("%Y%m%d") if when else "", "OK": ok, "NOTES": notes}


def compare(label, path):
    check_ok(tool, path)
    got = ours(tool, path)
    if len(got) != len(ROWS):
        fail("%s: %d records read, %d written" % (label, len(got), len(ROWS)))
    for i, (row, rec) in enumerate(zip(ROWS, got), 1):
        for k, v in expected(row).items():
            g = rec["fields"].get(k)
            same = abs(v - g) < 1e-6 if isinstance(v, float) and g is not None else v == g
            if not same:
                fail("%s: record %d %s: written %r, read %r" % (label, i, k, v, g))


# python3-dbf
import dbf  # noqa: E402
path = os.path.join(work, "pydbf.dbf")
t = dbf.Table(path, "title C(30); qty N(3,0); cost N(9,2); bought D; ok L; notes M",
              dbf_type="db3", codepage="cp437")
t.open(dbf.READ_WRITE)
for title, qty, cost, when, ok, notes in ROWS:
    t.append((title, qty, cost, when, ok, notes.replace("\n", "\r\n")))
t.close()
compare("python3-dbf", path)

# Perl XBase
path = os.path.join(work, "xbase.dbf")
perl = r'''
use strict; use XBase; use Encode;
my $t = XBase->create(name => $ARGV[0], version => 3,
  field_names => ["TITLE","QTY","COST","BOUGHT","OK","NOTES"],
  field_types => ["C","N","N","D","L","M"],
  field_lengths => [30,3,9,8,1,10], field_decimals => [0,0,2,0,0,0]) or die XBase->errstr;
my $n = 0;
while (my $line = <STDIN>) {
  chomp $line;
  my @v = split /\t/, decode("UTF-8", $line), -1;
  $v[5] =~ s/\\n/\r\n/g;
  $v[3] = undef if $v[3] eq "";
  $t->set_record($n++, encode("cp437", $v[0]), $v[1], $v[2], $v[3], $v[4], encode("cp437", $v[5]))
    or die $t->errstr;
}
$t->close;
'''
lines = []
for title, qty, cost, when, ok, notes in ROWS:
    lines.append("\t".join([title, str(qty), "%.2f" % cost, when.strftime("%Y%m%d") if when else "",
                            "1" if ok else "0", notes.replace("\n", "\\n")]))
run = subprocess.run(["perl", "-e", perl, path], input="\n".join(lines) + "\n", text=True,
                     capture_output=True)
if run.returncode != 0:
    fail("perl XBase: " + run.stderr)
compare("Perl XBase", path)
shutil.rmtree(work)
print("tables written by python3-dbf and Perl XBase: read correctly")
