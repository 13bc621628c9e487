#!/usr/bin/python3
"""End to end: from the titles' record screen, Report -> "Library by Title" -> File,
a name without extension, in the real program on a pseudo-terminal. The file appears
with the extension TXT and holds the report.

usage: report_e2e.py QUILVARA QUILVARA_TOOL SOURCE_DIR
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[3], "tests", "e2e"))
import catalogue_e2e as e2e  # noqa: E402


def main():
    e2e.QUILVARA, e2e.TOOL, e2e.SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
    d = tempfile.mkdtemp(prefix="qv-report-e2e-")
    try:
        e2e.make_sample(d)
        e2e.start(d)
        e2e.wait_for("MAIN MENU")
        e2e.send("T")
        e2e.wait_for("File: PRGLIB")
        e2e.send("R")
        e2e.wait_for("REPORTS")
        e2e.wait_for("Library by Title")
        e2e.send("L")
        e2e.wait_for("Send report to:")
        e2e.send("F")
        e2e.wait_for("Enter report file name:")
        e2e.send("listing", "Enter")
        e2e.wait_for("Next Previous Top Bottom")
        path = os.path.join(d, "LISTING.TXT")
        e2e.check(os.path.exists(path), "the report file LISTING.TXT exists")
        if os.path.exists(path):
            with open(path, "rb") as f:
                text = f.read().decode("cp437")
            e2e.check("SOFTWARE LIBRARY" in text and "*** Total ***" in text,
                      "LISTING.TXT holds the Library by Title report")
        e2e.send("Q")
        e2e.wait_for("MAIN MENU")
        e2e.send("Q")
    finally:
        e2e.tmux("kill-session", "-t", e2e.SESSION)
        shutil.rmtree(d, ignore_errors=True)
    if e2e.FAILURES:
        print("%d passed, %d failed" % (0, len(e2e.FAILURES)))
        sys.exit(1)
    print("report end to end: passed")


if __name__ == "__main__":
    main()
