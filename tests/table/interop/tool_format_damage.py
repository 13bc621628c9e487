"""quilvara-tool check on the later formats: dBASE IV (0x8B, its .DBT with block headers)
and FoxPro 2 (0xF5, .FPT) tables written by Perl XBase, and a Visual FoxPro table (0x30,
binary memo links, .FPT) built here, are sound as written; in each, a link into the
middle of another record's memo, two links into one memo and a broken block header are
found with the record, field and bytes, and nothing is written.
Usage: tool_format_damage.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from fixtures import check_json, write  # noqa
from readers import arguments, fail  # noqa

src, build, work, tool = arguments()
os.chdir(work)

TEXTS = ["first memo, long enough for two blocks " * 20, "second", "third"]

PERL = r'''
use strict; use XBase;
my ($name, $version) = @ARGV;
my $t = XBase->create(name => $name, version => hex($version), memosep => "\x1a\x1a",
  field_names => ["NAME", "QTY", "NOTES"], field_types => ["C", "N", "M"],
  field_lengths => [10, 5, 10], field_decimals => [0, 0, 0]) or die XBase->errstr;
my $i = 0;
while (my $line = <STDIN>) { chomp $line; $t->set_record($i, "n$i", $i, $line); $i++; }
$t->close;
'''


def fields_of(dbf):
    """(name, type, offset, length) of each field, from the descriptors."""
    out, at, offset = [], 32, 1
    while dbf[at] != 0x0D:
        d = dbf[at:at + 32]
        name = d[:11].split(b"\0")[0].decode()
        out.append((name, chr(d[11]), offset, d[16]))
        offset += d[16]
        at += 32
    return out


def vfp_files():
    """A Visual FoxPro table (0x30: the 263-byte backlink, memo links as 4-byte numbers)
    and its .FPT (64-byte blocks) holding TEXTS, record n linking text n."""
    block = 64
    memo = bytearray(512)
    links = []
    for t in TEXTS:
        links.append(len(memo) // block)
        data = t.encode()
        memo += struct.pack(">II", 1, len(data)) + data
        memo += b"\0" * (-len(memo) % block)
    struct.pack_into(">I", memo, 0, len(memo) // block)
    struct.pack_into(">H", memo, 6, block)
    fields = [("NAME", "C", 10), ("QTY", "N", 5), ("NOTES", "M", 4)]
    rl = 1 + sum(f[2] for f in fields)
    hl = 32 + 32 * len(fields) + 1 + 263
    head = struct.pack("<BBBBIHH", 0x30, 126, 12, 21, len(TEXTS), hl, rl) + b"\0" * 16 + b"\x02\x03\0\0"
    offset = 1
    for name, kind, length in fields:
        head += name.encode().ljust(11, b"\0") + kind.encode() + struct.pack("<I", offset) \
            + bytes([length, 0]) + b"\0" * 14
        offset += length
    head = head + b"\r" + b"\0" * 263
    body = b"".join(b" " + ("n%d" % i).encode().ljust(10) + str(i).rjust(5).encode() + struct.pack("<I", links[i])
                    for i in range(len(TEXTS)))
    return head + body + b"\x1a", bytes(memo)


tables = []
# Perl XBase names the memo file after a lower-case table name.
for version, stem, ext in (("8B", "d4", "dbt"), ("F5", "fp", "fpt")):
    r = subprocess.run(["perl", "-e", PERL, stem + ".dbf", version], input="\n".join(TEXTS) + "\n",
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("Perl XBase, version %s: %s" % (version, r.stderr))
    tables.append((stem + ".dbf", stem + "." + ext))
dbf, fpt = vfp_files()
write("VF.DBF", dbf)
write("VF.FPT", fpt)
tables.append(("VF.DBF", "VF.FPT"))


def link_of(dbf, memo_field, record):
    hl, rl = struct.unpack_from("<HH", dbf, 8)
    _, kind, offset, length = memo_field
    at = hl + (record - 1) * rl + offset
    return at, dbf[at:at + length]


def with_link(dbf, memo_field, record, block):
    at, raw = link_of(dbf, memo_field, record)
    new = struct.pack("<I", block) if len(raw) == 4 else str(block).rjust(len(raw)).encode()
    return dbf[:at] + new + dbf[at + len(raw):]


def block_of(raw):
    return struct.unpack("<I", raw)[0] if len(raw) == 4 else int(raw.decode().strip())


def shown(raw):
    return raw.decode("cp437")


for dbf_name, memo_name in tables:
    stem, ext = dbf_name[:2], memo_name[-3:].upper()
    good_dbf, good_memo = open(dbf_name, "rb").read(), open(memo_name, "rb").read()
    rc, found, summary = check_json(tool, dbf_name)
    if rc != 0 or found or summary["summary"] != "ok":
        fail("%s as its writer left it: %d %r %r" % (stem, rc, found, summary))
    notes = [f for f in fields_of(good_dbf) if f[0] == "NOTES"][0]
    first, second = (block_of(link_of(good_dbf, notes, n)[1]) for n in (1, 2))
    if second - first < 2:
        fail("%s: the first memo takes one block only (%d, %d)" % (stem, first, second))
    if ext == "FPT":
        bs = struct.unpack_from(">H", good_memo, 6)[0]
    else:
        bs = struct.unpack_from("<H", good_memo, 20)[0] or 512
    head_at = second * bs
    broken_head = good_memo[:head_at] + (b"\0" * 8 if ext == "DBT" else struct.pack(">II", 1, 10 ** 9)) \
        + good_memo[head_at + 8:]
    # (table bytes, memo bytes, record the finding names, words)
    cases = [
        (with_link(good_dbf, notes, 2, first + 1), good_memo, 2,
         "lies inside the memo of record 1, NOTES (from block %d), not at the start of a text" % first),
        (with_link(good_dbf, notes, 3, first), good_memo, 3,
         "is also the memo of record 1, NOTES: two records share one text"),
        (good_dbf, broken_head, 2,
         "does not start with a memo's block header" if ext == "DBT" else "past the end of the memo file"),
    ]
    for data, memo, record, words in cases:
        write("X.DBF", data)
        write("X." + ext, memo)
        rc, found, summary = check_json(tool, "X.DBF")
        hits = [f for f in found if words in f["problem"]]
        want_raw = shown(link_of(data, notes, record)[1])
        if rc != 1 or len(found) != 1 or not hits or hits[0]["record"] != record \
                or hits[0]["field"] != "NOTES" or hits[0]["found"] != want_raw:
            fail("%s, %r: status %d, findings %r" % (stem, words, rc, found))
        if open("X.DBF", "rb").read() != data or open("X." + ext, "rb").read() != memo:
            fail("%s: check wrote to the files" % stem)
        os.remove("X." + ext)

print("quilvara-tool check: the later formats, sound and damaged")
