"""quilvara-tool check of index files: a sound index (equal keys included) is ok, alone
and against its table; each kind of damage to the tree, the header or the file size is
found and gives status 1; nothing is written.
Usage: tool_index_damage.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from fixtures import check_json, index_file, run_tool, table, write  # noqa
from readers import arguments, fail  # noqa

src, build, work, tool = arguments()
os.chdir(work)


def check(*files):
    return check_json(tool, *files)



KL = 6
SIZE = KL + 21
names = [b"PEAR", b"APPLE", b"FIG", b"APPLE", b"KIWI", b"DATE", b"APPLE", b"LIME", b"PLUM", b"FIG"]
good, nodes = index_file(names, KL)
write("T.DBF", table([("NAME", "C", KL, 0)], [[b" ", n.ljust(KL)] for n in names]))
write("T.IND", good)
for files in (["T.IND"], ["T.DBF", "T.IND"]):
    rc, found, summary = check(*files)
    if rc != 0 or found or summary["summary"] != "ok":
        fail("a sound index %s: %r" % (files, found))
empty, _ = index_file([], KL)
write("E.IND", empty)
write("E.DBF", table([("NAME", "C", KL, 0)], []))
rc, found, _ = check("E.DBF", "E.IND")
if rc != 0 or found:
    fail("the index of an empty table: %r" % found)

# Against a table with another record count.
write("S.DBF", table([("NAME", "C", KL, 0)], [[b" ", n.ljust(KL)] for n in names[:7]]))
rc, found, _ = check("S.DBF", "T.IND")
if rc != 1 or not any("says 10 records but S.DBF has 7" in f["problem"] for f in found):
    fail("record count against the table: %r" % found)


def node_of(rec):
    return next(n for n, (r, _) in nodes.items() if r == rec)


def put(data, node, offset, fmt, value):
    b = bytearray(data)
    struct.pack_into(fmt, b, node * SIZE + offset, value)
    return bytes(b)


root_right = struct.unpack_from("<i", good, SIZE + 8)[0]
root_left = struct.unpack_from("<i", good, SIZE + 12)[0]
leaf = max(nodes)  # numbered last, so a leaf
damage = [
    ("cut", good[:-5], "not a whole number"),
    ("signature", b"\0\0" + good[2:], "not an index file"),
    ("count", put(good, 0, 13, "<i", 40), "holds 10 nodes but the header counts 40"),
    ("first", put(good, 0, 2, "<i", 1), "first record 1 is not 2"),
    ("last", put(good, 0, 6, "<i", 5), "last record 5 is not 9"),
    ("cycle", put(good, leaf, 12, "<i", 1), "reached a second time"),
    ("outside", put(good, leaf, 8, "<i", 99), "lies outside the file"),
    ("parent", put(good, root_left, 16, "<i", root_right), "as its parent"),
    ("node number", put(good, leaf, 4, "<i", 3), "says it is node 3"),
    ("record twice", put(good, leaf, 0, "<i", nodes[1][0]), "has a second key"),
    ("record outside", put(good, leaf, 0, "<i", 11), "is not a record of the table"),
    ("key length byte", put(good, leaf, 20, "<B", 3), "length byte 3"),
    ("key order", put(good, root_left, 21, "<6s", b"ZZZZZZ"), "does not sort before"),
    ("key order right", put(good, root_right, 21, "<6s", b"AAAAAA"), "sorts before the key"),
]
for what, data, words in damage:
    write("D.IND", data)
    before = open("D.IND", "rb").read()
    rc, found, summary = check("T.DBF", "D.IND")
    if rc != 1 or not any(words in f["problem"] for f in found) or summary["problems"] != len(found):
        fail("%s: status %d, findings %r" % (what, rc, found))
    if open("D.IND", "rb").read() != before:
        fail("%s: check wrote to the index" % what)

# Equal keys: a left child whose key equals its parent's breaks the rule that equal keys
# follow the first of them to the right.
parent_key = nodes[1][1]
write("D.IND", put(good, root_left, 21, "<6s", parent_key))
rc, found, _ = check("D.IND")
if rc != 1 or not any("equal keys lie to the right" in f["problem"] for f in found):
    fail("an equal key to the left: %r" % found)

# A node record that no link reaches (freed by a removal) is no damage.
write("U.IND", good + struct.pack("<iiiii", 3, len(nodes) + 1, 0, 0, 0) + bytes([KL]) + b"APPLE ")
rc, found, _ = check("T.DBF", "U.IND")
if rc != 0:
    fail("an unreachable node record: %r" % found)

# An index left marked as being changed (its four record-count bytes 0xFF): one finding
# that says so, against its table or alone.
write("M.IND", good[:13] + b"\xff\xff\xff\xff" + good[17:])
for files in (["T.DBF", "M.IND"], ["M.IND"]):
    rc, found, _ = check(*files)
    if rc != 1 or len(found) != 1 or "marked as being changed; rebuilt at the next start" not in found[0]["problem"] \
            or "negative" in found[0]["problem"]:
        fail("an index left marked %s: %r" % (files, found))

# --key: every node's key against the key its record makes. A record changed without
# its index is named; a sound index gives ok; a key of another length is one finding.
rc, found, _ = check("T.DBF", "T.IND", "--key", "NAME")
if rc != 0 or found:
    fail("--key on a sound index: %r" % found)
changed = bytearray(open("T.DBF", "rb").read())
hl = changed[8] | changed[9] << 8
for rec, name in ((3, b"ZEBRA "), (8, b"APPLE ")):  # 3 was FIG, 8 was LIME
    changed[hl + (rec - 1) * (KL + 1) + 1:hl + rec * (KL + 1)] = name
write("C.DBF", bytes(changed))
rc, found, summary = check("C.DBF", "T.IND", "--key", "name")
if rc != 1 or sorted(f["record"] for f in found) != [3, 8] or summary["problems"] != 2 \
        or not all("the key of record" in f["problem"] and "changed without the index" in f["problem"] for f in found) \
        or sorted(f["found"] for f in found) != ["FIG   ", "LIME  "]:
    fail("--key on records changed without the index: %r" % found)
for key, words in (("UPPER(NAME)+RECNO()", "makes keys of 12 characters, but the index holds keys of 6"),
                   ("TITLE", "no field of C.DBF")):
    rc, found, _ = check("C.DBF", "T.IND", "--key", key)
    if rc != 1 or not any(words in f["problem"] for f in found):
        fail("--key %s: %r" % (key, found))
rc, out, err = run_tool(tool, "check", "T.IND", "U.IND", "--key", "NAME")
if rc != 1 or "needs the table" not in out:
    fail("--key without the table: %d %r %r" % (rc, out, err))
rc, out, err = run_tool(tool, "check", "T.DBF", "--key", "NAME")
if rc != 2 or "usage" not in err:
    fail("--key without an index: %d %r %r" % (rc, out, err))

shutil.rmtree(work, ignore_errors=True)
print("quilvara-tool check: index damage found")
