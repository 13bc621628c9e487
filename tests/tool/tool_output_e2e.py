"""quilvara-tool's command line and output end to end: --version and every command's
--help, output that cannot be written ends with status 1 and the reason, files that are
not regular files are refused at once, and text output never carries a table's control
bytes raw (the CSV dump reads back through import to the same bytes).
Usage: tool_output_e2e.py SOURCE_DIR BUILD_DIR WORK_DIR"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "table", "interop"))
from fixtures import memo_file, table, write  # noqa
from readers import arguments, fail  # noqa

src, build, work, tool = arguments()
os.chdir(work)


def run(*args, stdout=subprocess.PIPE, timeout=20):
    try:
        r = subprocess.run([tool, *args], stdout=stdout, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        fail("%s did not end within %d seconds" % (" ".join(args), timeout))
    return r.returncode, (r.stdout or b""), r.stderr.decode("utf-8")


def terminal_safe(data, keep_line_feeds=True):
    """No C0 byte (but line feeds), no DEL, no C1 character, valid UTF-8."""
    text = data.decode("utf-8")  # raises on bytes that are not UTF-8
    return not any((ord(c) < 0x20 and not (keep_line_feeds and c == "\n")) or
                   0x7F <= ord(c) <= 0x9F for c in text)


# --version: the project's version.
with open(os.path.join(src, "CMakeLists.txt")) as f:
    version = re.search(r"project\(quilvara VERSION ([0-9.]+)", f.read()).group(1)
for flag in ("--version", "-V"):
    rc, out, err = run(flag)
    if rc != 0 or out.decode() != "quilvara-tool %s\n" % version or err:
        fail("%s: %r %r %r" % (flag, rc, out, err))

# --help for every command the overview lists: its usage on stdout, status 0, nothing
# made (init --help makes no folder named --help).
rc, out, _ = run("--help")
commands = re.findall(r"^  ([a-z]+) ", out.decode(), re.M)
if rc != 0 or len(commands) < 8:
    fail("--help lists %s" % commands)
for c in commands:
    rc, out, err = run(c, "--help")
    if rc != 0 or not out.decode().startswith("usage: quilvara-tool " + c) or err:
        fail("%s --help: %r %r %r" % (c, rc, out, err))
    rc, out, err = run(c, "--no-such-option", "T")
    if rc != 2 or out or "unknown option --no-such-option" not in err:
        fail("%s with an unknown option: %r %r %r" % (c, rc, out, err))
if os.listdir("."):
    fail("--help made %s" % os.listdir("."))

# A table with a hostile field name, control bytes and escapes in its values, memos with
# a lone carriage return.
fields = [("NA\x1bME", "C", 12, 0), ("NOTES", "M", 10, 0)]
texts = [b"line one\r\nbell\x07 and cr\r in a line\r\n\x1a"]
memo, blocks = memo_file(texts)
rows = [
    [b" ", b"esc\x1b[2J  ".ljust(12), b"%10d" % blocks[0]],
    [b" ", b"nul\x00del\x7f".ljust(12), b" " * 10],
    [b" ", b"C:\\x64\\bin".ljust(12), b" " * 10],
    [b" ", b"\x81ber\x9b".ljust(12), b" " * 10],  # code page 437 bytes (0x9B is a cent sign)
]
write("H.DBF", table(fields, rows))
write("H.DBT", memo)
for args in (["dump", "H"], ["dump", "--json", "H"], ["info", "H"], ["check", "H"]):
    rc, out, err = run(*args)
    if rc != 0 or not terminal_safe(out) or not terminal_safe(err.encode()):
        fail("%s: status %d, output %r %r" % (" ".join(args), rc, out, err))
rc, out, _ = run("info", "H")
if b"NA\\x1BME" not in out:
    fail("info shows the field name %r" % out)
rc, out, _ = run("dump", "H")
if b"esc\\x1B[2J" not in out or b"nul\\x00del\\x7F" not in out or b"C:\\x5Cx64\\bin" not in out \
        or b"bell\\x07 and cr\\x0D in a line\n" not in out:
    fail("dump's CSV escapes: %r" % out)

# Output that is not written is not reported as written.
write("B.DBF", table([("N", "C", 8, 0)], [[b" ", b"%-8d" % i] for i in range(5000)]))
with open("/dev/full", "wb") as full:
    for args in (["dump", "B"], ["dump", "--json", "B"], ["info", "B"], ["check", "B"],
                 ["--help"], ["--version"], ["dump", "--help"]):
        rc, out, err = run(*args, stdout=full)
        if rc != 1 or "quilvara-tool: standard output: No space left on device" not in err:
            fail("%s > /dev/full: status %d, %r" % (" ".join(args), rc, err))

# A FIFO, a folder or a device where the table or the memo file should be: refused at
# once by name (a FIFO is never waited on).
os.mkfifo("F.DBF")
os.mkdir("D.DBF")
os.symlink("/dev/zero", "Z.DBF")
shutil.copy("H.DBF", "M.DBF")
os.mkfifo("M.DBT")
for name, shown, what in (("F", "F.DBF", "a FIFO"), ("D", "D.DBF", "a folder"),
                          ("Z", "Z.DBF", "a device"), ("M", "M.DBT", "a FIFO")):
    for command in ("info", "dump", "check", "import"):
        if command == "info" and name == "M":
            continue  # info reads the table's header only
        args = [command, name] + (["in.csv"] if command == "import" else [])
        write("in.csv", b"NOTES\nx\n")
        rc, out, err = run(*args, timeout=10)
        if rc != 1 or shown not in (out.decode() + err):
            fail("%s on %s: %r %r %r" % (command, what, rc, out, err))
        if command != "check" and what not in err:
            fail("%s does not say %s is %s: %r" % (command, shown, what, err))
rc, out, err = run("import", "B", "F.DBF", timeout=10)
if rc != 1 or "F.DBF" not in err:
    fail("import from a FIFO: %r %r" % (rc, err))

# A memo file or report form named in place of a table is named as what it is, never
# taken apart as a table (its first byte read as a version byte).
write("NOTES.DBT", b"\x02\0\0\0" + b"\0" * 508 + b"text\x1a")
write("LIST.FRM", b"\x02" + b"\0" * 1989)
for command in ("info", "dump"):
    for name, what in (("NOTES.DBT", "is a memo file; name its table"),
                       ("LIST.FRM", "is a report form, not a table")):
        rc, out, err = run(command, name)
        if rc != 1 or name + " " + what not in err or "version byte" in err:
            fail("%s %s: %r %r" % (command, name, rc, err))
print("ok")
