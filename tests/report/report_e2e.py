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
        text = e2e.library_report_to_file(d)
        e2e.check(text != "", "the report file LISTING.TXT exists")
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
