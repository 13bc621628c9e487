#!/usr/bin/python3
"""The memo editor in the quilvara program on a pseudo-terminal (tmux, 80x25).

Opens the first title for editing, presses Ctrl-Home on its comments, types a paragraph
long enough to wrap, saves it with Ctrl-K D and the record with Ctrl-W, edits it once
more, quits, and reads the comments back with an independent dBASE reader (dbfread):
the new text is there, wrapped before column 70, and the first copy of the memo counts
as wasted space in the memo file's header. The tmux helpers are those of
tests/e2e/catalogue_e2e.py.

usage: memo_e2e.py QUILVARA QUILVARA_TOOL SOURCE_DIR
"""
import os
import struct
import sys
import time

SOURCE = os.path.abspath(sys.argv[3])
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import catalogue_e2e as e2e  # noqa: E402

e2e.QUILVARA, e2e.TOOL, e2e.SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
WORDS = ("the memo editor wraps this sentence at the right margin while it is typed "
         "and keeps every word")


def wasted_blocks(path):
    with open(path, "rb") as f:
        return struct.unpack_from("<I", f.read(36), 32)[0]


def open_comments():
    e2e.edit_title_comments()
    e2e.wait_for(">> MEMO <<")


def edit_comments_twice(d):
    e2e.make_sample(d)
    e2e.check(os.path.exists(os.path.join(d, "EDITOR.HLP")), "the help file is shipped")
    dbf, dbt = os.path.join(d, "PRGLIB.DBF"), os.path.join(d, "PRGLIB.DBT")
    wasted_before = wasted_blocks(dbt)
    first = e2e.first_title(dbf)
    status = e2e.start(d)
    e2e.wait_for("MAIN MENU")
    e2e.send("T")
    e2e.wait_for("File: PRGLIB")
    open_comments()
    # Top of the text, its first line emptied, then the paragraph.
    e2e.press("C-q", "r", "C-y")
    e2e.send(WORDS, pause=0.5)
    e2e.wait_for("keeps every word")
    e2e.press("C-k", "d")
    e2e.wait_for("MEMO")
    e2e.send("C-w")
    time.sleep(0.5)
    # A second edit of the same memo: its first copy becomes wasted space.
    open_comments()
    e2e.wait_for("keeps every word")
    e2e.press("C-q", "c")
    e2e.send("End", " again")
    e2e.press("C-k", "d")
    e2e.wait_for("MEMO")
    e2e.save_record_and_quit(status)

    again = e2e.same_title(dbf, first)
    e2e.check(len(again) == 1, "the title is still there")
    if again:
        lines = [l for l in (again[0]["COMMENTS"] or "").replace("\r", "").split("\n") if l]
        e2e.check(" ".join(l.strip() for l in lines) == WORDS + " again",
                  "dbfread reads the typed paragraph: %r" % lines)
        e2e.check(len(lines) >= 2 and all(len(l) < 70 for l in lines),
                  "the paragraph was wrapped before column 70: %r" % lines)
    e2e.check(wasted_blocks(dbt) > wasted_before, "the old copy counts as wasted space")
    e2e.tool_check(d)


def main():
    e2e.run_in_fresh_directory(edit_comments_twice, prefix="qv-memo-e2e-")


if __name__ == "__main__":
    main()
