"""quilvara-tool import and pack killed with SIGKILL at random moments. After each kill
the table is opened once (which finishes a pack stopped between its renames) and
python3-dbfread reads the table and its memo file: a pack leaves them exactly as before
or exactly as after; an import leaves the records before it plus the first k of the
CSV (each append is all or nothing). quilvara-tool check must pass on every result.
Usage: kill_checks.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import os
import random
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from readers import arguments, fail  # noqa

src, build, work, tool = arguments()
os.chdir(work)
random.seed(13)
ITERATIONS = 15


def run(*args, cwd="."):
    r = subprocess.run([tool, *args], capture_output=True, text=True, cwd=cwd)
    if r.returncode != 0:
        fail("%s in %s: %s" % (args, cwd, (r.stdout + r.stderr).strip()))
    return r.stdout


def state(d):
    """Live and deleted records, memo texts included, as dbfread reads them."""
    import dbfread
    t = dbfread.DBF(os.path.join(d, "T.DBF"), encoding="cp437", load=True)
    return [dict(r) for r in t.records], [dict(r) for r in t.deleted]


def rows_csv(name, first, count):
    rows = []
    with open(name, "w") as f:
        f.write("ID,NAME,NOTE\n")
        for i in range(first, first + count):
            note = "\n".join("note %d line %d " % (i, j) + "x" * (i % 37) for j in range(i % 9))
            f.write('%d,name %d,"%s"\n' % (i, i, note))
            rows.append(i)
    return rows


def fresh(d, base):
    shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(base, d)


# The table: 1500 records with memos, every third one marked deleted (by hand, as
# another program would).
os.makedirs("base")
run("create", "T", "ID:C:6,NAME:C:20,NOTE:M", cwd="base")
rows_csv("base/first.csv", 1, 1500)
run("import", "T", "first.csv", cwd="base")
with open("base/T.DBF", "r+b") as f:
    head = f.read(12)
    hl = head[8] | head[9] << 8
    rl = head[10] | head[11] << 8
    for i in range(0, 1500, 3):
        f.seek(hl + i * rl)
        f.write(b"*")
before = state("base")


def kill_at_random(args, check):
    fresh("done", "base")
    start = time.monotonic()
    run(*args, cwd="done")
    full = time.monotonic() - start
    after = state("done")
    if after == before:
        fail("%s changed nothing" % (args,))
    for i in range(ITERATIONS):
        fresh("it", "base")
        p = subprocess.Popen([tool, *args], cwd="it", stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0, full * 1.1))
        p.send_signal(signal.SIGKILL)
        p.wait()
        run("dump", "T", cwd="it")  # the next open
        r = subprocess.run([tool, "check", "it/T"], capture_output=True, text=True)
        # Records and memo texts appended after the headers were last written lie beyond
        # the counts they give: check warns of them, and finds no problem.
        if r.returncode != 0:
            fail("check after %s was killed: %s" % (args, (r.stdout + r.stderr).strip()))
        check(state("it"), after, "%s killed, iteration %d" % (args, i))


def pack_check(got, after, what):
    if got != before and got != after:
        fail(what + ": neither the table before nor the packed one")


rows = rows_csv("base/more.csv", 5001, 300)


def import_check(got, after, what):
    live, deleted = got
    if deleted != before[1] or live[:len(before[0])] != before[0]:
        fail(what + ": the records before the import changed")
    added = live[len(before[0]):]
    if added != after[0][len(before[0]):len(before[0]) + len(added)]:
        fail(what + ": the appended records are not the first %d of the CSV" % len(added))


kill_at_random(["pack", "T"], pack_check)
kill_at_random(["import", "T", "more.csv"], import_check)
print("ok")
