#!/usr/bin/python3
"""The installation as a user gets it.

usage: install_e2e.py SCENARIO BUILD_DIR SOURCE_DIR
scenarios:
  installed  cmake --install into a temporary DESTDIR; the staged files are checked,
             then, in empty folders, the installed quilvara-tool init and the
             installed quilvara on a pseudo-terminal (tmux): the main menu and the seven
             indexes built for the empty catalogue; with a title imported, a report
             printed to a file and the memo editor's help, with
             the folder's PRGLIB.RPT and EDITOR.HLP removed so that both come from the
             installation's shared folder.
  manpages   the manual pages render without a warning (groff -ww, man -l) and name
             every command of quilvara-tool --help and what quilvara(1) must tell.
  package    cpack builds the Debian package; dpkg-deb lists its files and depends on
             the run-time libraries only; dpkg installs it into an empty root, whose
             quilvara-tool init and manual page work without the build folder.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[2:4])
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import catalogue_e2e as e2e  # noqa: E402

REPORTS = ["CATEGORY", "CATSORT", "CATSUMRY", "COMMENTS", "DISKID", "PRGLIB", "PUBLISHR",
           "TPUB"]
SHARED = ["usr/share/quilvara/%s.RPT" % r for r in REPORTS] + ["usr/share/quilvara/EDITOR.HLP"]
SAMPLE = ["usr/share/quilvara/sample/" + f for f in
          ("CATEGORY.DBF", "PRGLIB.DBF", "PRGLIB.DBT", "PUBLISH.DBF", "PUBLISH.DBT")]
PROGRAMS = ["usr/bin/quilvara", "usr/bin/quilvara-tool", "usr/bin/quilvara-rptc"]
PAGES = ["usr/share/man/man1/quilvara.1.gz", "usr/share/man/man1/quilvara-tool.1.gz",
         "usr/share/man/man1/quilvara-rptc.1.gz"]
DOCS = ["usr/share/doc/quilvara/" + f for f in ("README.md", "copyright", "changelog.gz")]
EXPECTED = PROGRAMS + SHARED + SAMPLE + PAGES + DOCS
TABLES = ["CATEGORY.DBF", "PRGLIB.DBF", "PRGLIB.DBT", "PUBLISH.DBF", "PUBLISH.DBT"]


def run(cmd, **kw):
    r = subprocess.run(cmd, text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    e2e.check(r.returncode == 0, "%s: exit %d: %s" % (" ".join(cmd), r.returncode, r.stderr))
    return r


def env_without_share():
    env = dict(os.environ)
    env.pop("QUILVARA_SHARE", None)
    return env


def files_under(root):
    out = []
    for d, _, names in os.walk(root):
        out += [os.path.relpath(os.path.join(d, n), root) for n in names]
    return sorted(out)


def init_catalogue(tool, folder):
    """quilvara-tool init in an empty folder, with no QUILVARA_SHARE: the installed
    programs find their own shared folder."""
    os.makedirs(folder)
    r = subprocess.run([tool, "init"], cwd=folder, text=True, env=env_without_share(),
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    e2e.check(r.returncode == 0, "quilvara-tool init: %s" % r.stdout)
    e2e.check(sorted(os.listdir(folder)) ==
              sorted(TABLES + ["%s.RPT" % n for n in REPORTS] + ["EDITOR.HLP"]),
              "init made the tables and copied the shared files: %s" % os.listdir(folder))
    # The header's date of last update is today's, read from the machine's clock.
    today = time.localtime()
    for t in ("CATEGORY.DBF", "PRGLIB.DBF", "PUBLISH.DBF"):
        with open(os.path.join(folder, t), "rb") as f:
            head = f.read(4)
        e2e.check(tuple(head[1:4]) == (today.tm_year - 1900, today.tm_mon, today.tm_mday),
                  "%s is dated today: %s" % (t, tuple(head[1:4])))


def installed(tmp):
    stage = os.path.join(tmp, "stage")
    run(["cmake", "--install", BUILD, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=stage))
    got = files_under(stage)
    e2e.check(got == sorted(EXPECTED), "installed files: %s" % got)
    for f in SHARED:
        name = os.path.basename(f)
        with open(os.path.join(stage, f), "rb") as a, \
                open(os.path.join(SOURCE, "data", "dist", name), "rb") as b:
            e2e.check(a.read() == b.read(), "%s is the shipped %s" % (f, name))
    tool = os.path.join(stage, "usr/bin/quilvara-tool")
    r = run([tool, "info", os.path.join(stage, SAMPLE[1])])
    e2e.check("records:        0" not in r.stdout, "the sample's titles table has records")

    e2e.QUILVARA = "env -u QUILVARA_SHARE " + os.path.join(stage, "usr/bin/quilvara")
    # A new, empty catalogue as the user makes it: the main menu, the indexes built.
    empty = os.path.join(tmp, "empty")
    init_catalogue(tool, empty)
    status = e2e.start(empty)
    e2e.wait_for("MAIN MENU")
    for f in e2e.INDEXES:
        e2e.check(os.path.exists(os.path.join(empty, f)), "start-up built %s (empty)" % f)
    e2e.send("Q")
    e2e.check(e2e.exit_status(status) == 0, "a normal end (empty)")
    e2e.tmux("kill-session", "-t", e2e.SESSION)

    cat = os.path.join(tmp, "mycat")
    init_catalogue(tool, cat)
    # One category and one title, so that there is something to report and to edit.
    with open(os.path.join(tmp, "category.csv"), "w") as f:
        f.write("CODE,DESCRIPTIO\nWP,Word processing\n")
    with open(os.path.join(tmp, "prglib.csv"), "w") as f:
        f.write("TITLE,CODE,VERSION,COST,COMMENTS\nQuillwright,WP,2.1,49.95,A first note\n")
    run([tool, "import", os.path.join(cat, "CATEGORY.DBF"), os.path.join(tmp, "category.csv")])
    run([tool, "import", os.path.join(cat, "PRGLIB.DBF"), os.path.join(tmp, "prglib.csv")])
    # The report form and the help file of the shared folder, not the folder's copies.
    os.remove(os.path.join(cat, "PRGLIB.RPT"))
    os.remove(os.path.join(cat, "EDITOR.HLP"))

    status = e2e.start(cat)
    e2e.wait_for("MAIN MENU")
    for f in e2e.INDEXES:
        e2e.check(os.path.exists(os.path.join(cat, f)), "start-up built " + f)
    e2e.send("T")
    e2e.wait_for("File: PRGLIB")
    e2e.wait_for("Quillwright")
    # The memo editor's help.
    e2e.edit_title_comments()
    e2e.wait_for("Press CTRL-END to save & quit")
    e2e.press("F1")
    e2e.wait_for("EDITOR HELP MENU")
    e2e.check("Moving the cursor" in e2e.screen(), "the help menu lists the shipped topics")
    e2e.send("Escape")
    e2e.press("C-k", "d")
    e2e.wait_for("MEMO")
    e2e.send("C-w")
    e2e.wait_for("Next Previous Top Bottom")
    text = e2e.library_report_to_file(cat)
    e2e.check("not found" not in e2e.screen(), "the report form was found")
    e2e.check("SOFTWARE LIBRARY" in text and "Quillwright" in text,
              "LISTING.TXT holds the Library by Title report: %r" % text[:200])
    e2e.send("Escape")
    e2e.wait_for("MAIN MENU")
    e2e.send("Q")
    e2e.check(e2e.exit_status(status) == 0, "a normal end")


def render_checks(page):
    """groff with all warnings and man -l with its warnings on: nothing on stderr."""
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt") as f:
        source = f.read()
    g = subprocess.run(["groff", "-ww", "-mandoc", "-Tutf8", "-z"], input=source, text=True,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    e2e.check(g.returncode == 0 and g.stderr == "", "groff -ww %s: %s" % (page, g.stderr))
    m = subprocess.run(["man", "--warnings", "-l", page], text=True,
                       env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    e2e.check(m.returncode == 0 and m.stderr == "", "man -l %s: %s" % (page, m.stderr))
    text = re.sub(".\b", "", m.stdout)
    wide = [line for line in text.splitlines() if len(line) > 80]
    e2e.check(not wide, "%s fits 80 columns: %r" % (page, wide))
    return text


def rptc_checks(tmp, page):
    """quilvara-rptc's --help and --version on stdout with status 0, a usage error with
    2, and the example of its manual page compiled into a form of two columns."""
    rptc = os.path.join(BUILD, "bin", "quilvara-rptc")
    for args, words in ((["--help"], "usage: quilvara-rptc SOURCE OUTPUT.RPT"),
                        (["--version"], "quilvara-rptc ")):
        r = subprocess.run([rptc, *args], text=True, capture_output=True)
        e2e.check(r.returncode == 0 and r.stdout.startswith(words) and r.stderr == "",
                  "quilvara-rptc %s: %d %r %r" % (args, r.returncode, r.stdout, r.stderr))
    for args in ([], ["--frobnicate"], ["--frobnicate", "x", "y"]):
        r = subprocess.run([rptc, *args], text=True, capture_output=True)
        e2e.check(r.returncode == 2 and "usage:" in r.stderr and r.stdout == "",
                  "quilvara-rptc %s is a usage error: %d %r" % (args, r.returncode, r.stderr))
    e2e.check("quilvara-rptc TITLES.rpt.txt TITLES.RPT" in page, "the page shows the call")
    with open(os.path.join(SOURCE, "man", "quilvara-rptc.1.scd")) as f:
        scd = f.read()
    example = scd[scd.index("# EXAMPLE"):]
    source = example.split("```\n")[1]
    with open(os.path.join(tmp, "TITLES.rpt.txt"), "w") as f:
        f.write(source)
    out = os.path.join(tmp, "TITLES.RPT")
    r = subprocess.run([rptc, os.path.join(tmp, "TITLES.rpt.txt"), out], text=True,
                       capture_output=True)
    e2e.check(r.returncode == 0, "the page's example compiles: %r\n%s" % (r.stderr, source))
    if r.returncode == 0:
        with open(out, "rb") as f:
            form = f.read()
        # Header, definition and two column records; the title and the column count.
        e2e.check(len(form) == 114 + 1848 + 2 * 393, "form of %d bytes" % len(form))
        e2e.check(form[1:16] == b"KALDO RPT V2.80", "signature %r" % form[1:16])
        title = b"TITLES BY CATEGORY;with their cost"
        e2e.check(form[114] == len(title) and form[115:115 + len(title)] == title,
                  "title %r" % form[115:150])
        e2e.check(form[114 + 778:114 + 780] == b"\x02\x00", "two columns")


def manpages(tmp):
    man = os.path.join(BUILD, "man")
    quilvara = render_checks(os.path.join(man, "quilvara.1"))
    tool_page = render_checks(os.path.join(man, "quilvara-tool.1"))
    rptc_page = render_checks(os.path.join(man, "quilvara-rptc.1"))
    # Every page of man/, as made and in its installed (compressed) form: no warning and
    # within 80 columns; the three programs each have theirs.
    pages = sorted(f[:-4] for f in os.listdir(os.path.join(SOURCE, "man")) if f.endswith(".scd"))
    for want in ("quilvara.1", "quilvara-tool.1", "quilvara-rptc.1"):
        e2e.check(want in pages, "%s among the pages: %s" % (want, pages))
    for gz in (p + ".gz" for p in pages):
        render_checks(os.path.join(man, gz[:-3]))
        with gzip.open(os.path.join(man, gz), "rt") as f, \
                open(os.path.join(man, gz[:-3])) as g:
            e2e.check(f.read() == g.read(), gz + " holds the page")
        render_checks(os.path.join(man, gz))
    for text in ("/M/", "F12", "QUILVARA_LPT1", "QUILVARA_SHARE", "ESCDELAY", "EXIT STATUS",
                 "EDITOR.HLP", "PRGLIB.DBF", "quilvara-tool init"):
        e2e.check(text in quilvara, "quilvara(1) tells about " + text)
    rptc_checks(tmp, rptc_page)
    # Every command the tool lists has its entry with an example.
    help_text = run([os.path.join(BUILD, "bin", "quilvara-tool"), "--help"]).stdout
    commands = re.findall(r"^  ([a-z]+) ", help_text, re.M)
    e2e.check(len(commands) >= 6, "commands in --help: %s" % commands)
    for c in commands:
        e2e.check(re.search(r"^       %s\b" % c, tool_page, re.M) is not None,
                  "quilvara-tool(1) has an entry for " + c)
        e2e.check(re.search(r"^ {15}.*\bquilvara-tool %s\b" % c, tool_page, re.M) is not None,
                  "quilvara-tool(1) has an example of " + c)


def package(tmp):
    out = os.path.join(tmp, "pkg")
    run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    e2e.check(len(debs) == 1, "one package: %s" % debs)
    if len(debs) != 1:
        return
    deb = os.path.join(out, debs[0])
    listing = run(["dpkg-deb", "--contents", deb]).stdout
    files = sorted(l.split()[-1][2:] for l in listing.splitlines() if not l.startswith("d"))
    e2e.check(files == sorted(EXPECTED), "package files: %s" % files)
    e2e.check(re.search(r"^-rwxr-xr-x root/root .* \./usr/bin/quilvara$", listing, re.M)
              is not None, "the program is executable and owned by root")
    fields = {k: run(["dpkg-deb", "-f", deb, k]).stdout.strip()
              for k in ("Package", "Version", "Depends", "Architecture")}
    version = run([os.path.join(BUILD, "bin", "quilvara"), "--version"]).stdout.split()[-1]
    e2e.check(fields["Package"] == "quilvara", "package name: %s" % fields["Package"])
    e2e.check(fields["Version"] == version,
              "package version %s is the program's %s" % (fields["Version"], version))
    depends = [d.split()[0] for d in fields["Depends"].split(",")]
    for lib in ("libc6", "libstdc++6", "libtinfo6"):
        e2e.check(lib in depends, "depends on %s: %s" % (lib, fields["Depends"]))
    e2e.check(not any(d.endswith("-dev") or d in ("cmake", "g++", "scdoc") for d in depends),
              "nothing for building: %s" % fields["Depends"])
    for d in depends:  # this machine has them, so a plain dpkg -i would succeed here
        q = subprocess.run(["dpkg-query", "-W", "-f=${Status}", d], text=True,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        e2e.check("install ok installed" in q.stdout, d + " is an installed package")
    # dpkg -i into an empty root: no build folder anywhere near it.
    root = os.path.join(tmp, "root")
    for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
        os.makedirs(os.path.join(root, d))
    for f in ("status", "available"):
        open(os.path.join(root, "var/lib/dpkg", f), "w").close()
    # dpkg looks for ldconfig and start-stop-daemon on PATH, and an ordinary user's PATH
    # has no sbin folders.
    path = os.environ.get("PATH", "/usr/bin:/bin")
    for d in ("/usr/sbin", "/sbin"):
        if d not in path.split(":"):
            path += ":" + d
    run(["dpkg", "--root=" + root, "--force-not-root", "--force-depends", "--log=/dev/null",
         "-i", deb], env=dict(os.environ, PATH=path))
    e2e.check(files_under(os.path.join(root, "usr")) ==
              sorted(f[4:] for f in EXPECTED), "dpkg installed the files")
    init_catalogue(os.path.join(root, "usr/bin/quilvara-tool"), os.path.join(tmp, "cat"))
    m = subprocess.run(["man", "-l", os.path.join(root, "usr/share/man/man1/quilvara.1.gz")],
                       text=True, env=dict(os.environ, MANWIDTH="80"),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    e2e.check(m.returncode == 0 and "quilvara - text-mode catalogue" in m.stdout,
              "man shows the installed quilvara(1)")


def main():
    scenario = sys.argv[1]
    e2e.TOOL = os.path.join(BUILD, "bin", "quilvara-tool")
    e2e.SOURCE = SOURCE
    tmp = tempfile.mkdtemp(prefix="qv-install-e2e-")
    try:
        {"installed": installed, "manpages": manpages, "package": package}[scenario](tmp)
    finally:
        e2e.tmux("kill-session", "-t", e2e.SESSION)
        shutil.rmtree(tmp, ignore_errors=True)
    if e2e.FAILURES:
        print("%s: %d failed" % (scenario, len(e2e.FAILURES)))
        sys.exit(1)
    print("install %s: passed" % scenario)


if __name__ == "__main__":
    main()
