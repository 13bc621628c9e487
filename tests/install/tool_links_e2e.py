"""Links planted in a folder, tried on the real quilvara-tool: pack, init and create with
a link at each of their work names and at the intent file's name (to a file outside the
folder, and leading nowhere), pack of a table whose table and memo files are links, and
init and create where a link has the name of a file they would make. Nothing outside
the folder may change, links at work names are never written through, and linked
tables are written through and stay links.
Usage: tool_links_e2e.py TOOL SOURCE_DIR WORK_DIR"""
import os
import shutil
import subprocess
import sys

tool, src, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.chdir(work)
ENV = dict(os.environ, QUILVARA_SHARE=os.path.join(src, "data", "dist"))


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def run(args, cwd):
    r = subprocess.run([tool, *args], cwd=cwd, env=ENV, capture_output=True, text=True)
    return r.returncode, (r.stdout + r.stderr).strip()


def outside_state():
    out = {}
    for root, dirs, files in os.walk("out"):
        for n in dirs + files:
            p = os.path.join(root, n)
            if os.path.islink(p):
                out[p] = "-> " + os.readlink(p)
            elif os.path.isfile(p):
                out[p] = open(p, "rb").read()
    return out


def fresh():
    for d in ("cat", "out"):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    with open("out/victim", "wb") as f:
        f.write(b"LPT1=PRN\n")
    with open("out/intent", "wb") as f:
        f.write(b"QUILVARA REPLACE\n$$F DBF\nEND\n")


def records(table):
    import dbfread
    return len(dbfread.DBF(table, encoding="cp437", load=True).records)


def table_with_deleted():
    """T with a memo field: 6 records, the second marked deleted by hand."""
    for args in (["create", "T", "ID:C:6,NOTE:M"], ["import", "T", "rows.csv"]):
        if args[0] == "import":
            with open("cat/rows.csv", "w") as f:
                f.write("ID,NOTE\n" + "".join('%d,"note %d"\n' % (i, i) for i in range(6)))
        status, out = run(args, "cat")
        if status != 0:
            fail("%s: %s" % (args, out))
    with open("cat/T.DBF", "r+b") as f:
        head = f.read(12)
        f.seek((head[8] | head[9] << 8) + (head[10] | head[11] << 8))
        f.write(b"*")


TARGETS = {"to a file": "../out/victim", "nowhere": "../out/none", "to an intent": "../out/intent"}


def planted(what, name, target):
    os.symlink(target, os.path.join("cat", name))
    return outside_state()


def same_outside(before, what):
    if outside_state() != before:
        fail(what + ": something outside the folder changed")
    if os.path.lexists("out/none"):
        fail(what + ": a file was made where a dangling link led")


# pack, with a link at each work name
for name in ("T.$$F", "T.$$$", "T.$$R"):
    for kind, target in TARGETS.items():
        what = "pack with %s %s" % (name, kind)
        fresh()
        table_with_deleted()
        before = planted(what, name, target)
        status, out = run(["pack", "T"], "cat")
        if status != 0:
            fail(what + ": " + out)
        same_outside(before, what)
        if os.path.islink("cat/" + name) or os.path.islink("cat/T.DBF"):
            fail(what + ": a link was put in place or left at the work name")
        if records("cat/T.DBF") != 5:
            fail(what + ": the packed table does not hold 5 records")

# pack of a table whose files are links: written through, the links stay
fresh()
table_with_deleted()
os.makedirs("out/store")
for f in ("T.DBF", "T.DBT"):
    os.rename("cat/" + f, "out/store/" + f)
    os.symlink("../out/store/" + f, "cat/" + f)
memo_before = open("out/store/T.DBT", "rb").read()
status, out = run(["pack", "T"], "cat")
if status != 0:
    fail("pack through linked files: " + out)
for f in ("T.DBF", "T.DBT"):
    if not os.path.islink("cat/" + f):
        fail("pack through linked files: %s is no longer a link" % f)
if records("out/store/T.DBF") != 5:
    fail("pack through linked files: the file the link leads to was not packed")
if open("out/store/T.DBT", "rb").read() == memo_before:
    fail("pack through linked files: the memo file the link leads to was not rewritten")
if sorted(os.listdir("out/store")) != ["T.DBF", "T.DBT"] or any(
        n.endswith(("$$F", "$$$", "$$R")) for n in os.listdir("cat")):
    fail("pack through linked files: work files left: %s %s"
         % (os.listdir("out/store"), os.listdir("cat")))

# init: a link with the name of a file or work file it makes refuses, and nothing moves;
# a link at its intent file's name is not its own and is removed
for name in ("CATEGORY.DBF", "PRGLIB.DBT", "PRGLIB.DBF.$$$", "EDITOR.HLP.$$$"):
    for kind, target in TARGETS.items():
        what = "init with %s %s" % (name, kind)
        fresh()
        before = planted(what, name, target)
        status, out = run(["init", "."], "cat")
        if status != 1 or "already exists" not in out:
            fail(what + ": not refused: " + out)
        same_outside(before, what)
        if not os.path.islink("cat/" + name) or os.listdir("cat") != [name]:
            fail(what + ": the folder changed: %s" % os.listdir("cat"))
for kind, target in TARGETS.items():
    what = "init with INIT.$$R " + kind
    fresh()
    before = planted(what, "INIT.$$R", target)
    status, out = run(["init", "."], "cat")
    if status != 0:
        fail(what + ": " + out)
    same_outside(before, what)
    if os.path.lexists("cat/INIT.$$R") or records("cat/PRGLIB.DBF") != 0:
        fail(what + ": the catalogue was not made as usual")

# create: links at its work names are replaced by its own files; a link at the table's
# or the memo file's name refuses
for name in ("T.$$F", "T.$$$", "T.$$R", "T.DBF", "T.DBT"):
    for kind, target in TARGETS.items():
        what = "create with %s %s" % (name, kind)
        fresh()
        before = planted(what, name, target)
        status, out = run(["create", "T", "ID:C:6,NOTE:M"], "cat")
        same_outside(before, what)
        if name in ("T.DBF", "T.DBT"):
            if status != 1 or "already exists" not in out or not os.path.islink("cat/" + name):
                fail(what + ": not refused: " + out)
            continue
        if status != 0:
            fail(what + ": " + out)
        if os.path.lexists("cat/" + name) or records("cat/T.DBF") != 0:
            fail(what + ": the work name is still there, or the table was not made")
        if os.path.islink("cat/T.DBF") or os.path.islink("cat/T.DBT"):
            fail(what + ": a link was put in place")
print("ok")
