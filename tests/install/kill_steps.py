"""quilvara-tool init and create killed with SIGKILL before each of their file calls in
turn (kill_steps.cpp, loaded with LD_PRELOAD, counts the calls that change files). After
every kill the folder holds either nothing of the command's, or what the next run of the
same command finishes or clears: running it again then gives exactly what an
uninterrupted run gives, no work file is left, and the tables read back with
python3-dbfread and pass quilvara-tool check. For create, dump on what the kill left
works (or says the table is not there) before create runs again.
Usage: kill_steps.py TOOL KILL_LIBRARY SOURCE_DIR WORK_DIR"""
import os
import shutil
import subprocess
import sys

tool, library, src, work = sys.argv[1:5]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.chdir(work)
ENV = dict(os.environ, QUILVARA_SHARE=os.path.join(src, "data", "dist"))
WORK_EXTS = ("$$F", "$$$", "$$R")


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def run(args, cwd=".", kill_at=None):
    """Runs the tool; gives (status, steps taken or None when killed, output)."""
    env = dict(ENV)
    count = os.path.abspath("steps.txt")
    if os.path.exists(count):
        os.remove(count)
    if kill_at is not None:
        env.update(LD_PRELOAD=library, QV_KILL_AT=str(kill_at), QV_KILL_COUNT=count)
    r = subprocess.run([tool, *args], cwd=cwd, env=env, capture_output=True, text=True)
    steps = None
    if os.path.exists(count):
        with open(count) as f:
            steps = int(f.read())
    return r.returncode, steps, (r.stdout + r.stderr).strip()


def contents(d):
    """Every file of a folder with its bytes; None when the folder is not there."""
    if not os.path.isdir(d):
        return None
    out = {}
    for name in sorted(os.listdir(d)):
        p = os.path.join(d, name)
        out[name] = "-> " + os.readlink(p) if os.path.islink(p) else open(p, "rb").read()
    return out


def work_files(d):
    return [n for n in os.listdir(d) if n.rsplit(".", 1)[-1] in WORK_EXTS or n.endswith(".$$$")]


def read_back(table, records=0):
    import dbfread
    t = dbfread.DBF(table, encoding="cp437", load=True)
    if len(t.records) != records:
        fail("%s: %d records, not %d" % (table, len(t.records), records))
    return [f.name for f in t.fields]


def every_step(what, prepare, command, settle_check):
    """Kills `command` before each of its steps in turn; prepare() makes the folder it
    starts from; settle_check(status, output) runs after each kill."""
    k = 1
    while True:
        prepare()
        status, steps, out = run(command, kill_at=k)
        if status != -9:  # it ran through: every step has been a kill point
            if status != 0:
                fail("%s without a kill: %s" % (what, out))
            if steps is None or steps != k - 1:
                fail("%s: the step count was not written (%s)" % (what, steps))
            break
        settle_check(k)
        k += 1
    if k < 10:
        fail("%s: only %d steps; the kill library did not count the file calls" % (what, k))
    return k - 1


# ---- init ----------------------------------------------------------------------------
def fresh_init(existing):
    shutil.rmtree("cat", ignore_errors=True)
    if existing:
        os.makedirs("cat")
        with open("cat/NOTES.TXT", "w") as f:
            f.write("mine")


for existing in (False, True):
    fresh_init(existing)
    status, _, out = run(["init", "cat"])
    if status != 0:
        fail("init: " + out)
    want = contents("cat")

    def init_check(k, existing=existing):
        what = "init killed before step %d (folder there: %s)" % (k, existing)
        left = contents("cat")
        if left is not None and left.get("NOTES.TXT", b"mine") != b"mine":
            fail(what + ": the user's file changed")
        status, _, out = run(["init", "cat"])
        if status != 0:
            fail(what + ", then init again: " + out)
        if contents("cat") != want:
            fail(what + ", then init again: %s, not %s" % (sorted(contents("cat")), sorted(want)))
        for t in ("CATEGORY", "PRGLIB", "PUBLISH"):
            read_back("cat/%s.DBF" % t)
            status, _, out = run(["check", "cat/%s" % t])
            if status != 0:
                fail(what + ": check %s: %s" % (t, out))

    steps = every_step("init", lambda e=existing: fresh_init(e), ["init", "cat"], init_check)
    print("init (folder there: %s): killed at each of %d steps" % (existing, steps))


# ---- create --------------------------------------------------------------------------
for spec, fields in (("ID:C:6,NOTE:M", ["ID", "NOTE"]), ("ID:C:6,COST:N:8:2", ["ID", "COST"])):
    memo = ":M" in spec

    def fresh_create():
        shutil.rmtree("tab", ignore_errors=True)
        os.makedirs("tab")

    def create_check(k, spec=spec, fields=fields, memo=memo):
        what = "create %s killed before step %d" % (spec, k)
        # What the kill left, once opened (which finishes a pair whose intent file is
        # complete): no table, or a table that dump reads, never one without its memo.
        status, _, out = run(["dump", "T"], cwd="tab")
        there = os.path.exists("tab/T.DBF")
        if there and status != 0:
            fail(what + ": dump fails on what it left: " + out)
        if not there and status == 0:
            fail(what + ": dump read a table that is not there")
        if there and memo and not os.path.exists("tab/T.DBT"):
            fail(what + ": a memo table without its memo file")
        status, _, out = run(["create", "T", spec], cwd="tab")
        if status != 0 and "already exists" not in out:
            fail(what + ", then create again: " + out)
        status, _, out = run(["dump", "T"], cwd="tab")
        if status != 0:
            fail(what + ": dump after create again: " + out)
        if read_back("tab/T.DBF") != fields:
            fail(what + ": the fields read back are not " + str(fields))
        if memo != os.path.exists("tab/T.DBT"):
            fail(what + ": the memo file is %s" % ("missing" if memo else "there"))
        if work_files("tab"):
            fail(what + ": work files left: %s" % work_files("tab"))
        status, _, out = run(["check", "tab/T"])
        if status != 0:
            fail(what + ": check: " + out)

    steps = every_step("create " + spec, fresh_create, ["create", "tab/T", spec], create_check)
    print("create %s: killed at each of %d steps" % (spec, steps))
print("ok")
