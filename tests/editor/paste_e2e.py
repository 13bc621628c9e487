#!/usr/bin/python3
"""A long paste into a title's comments in the quilvara program on a pseudo-terminal
(tmux, 80x25, bracketed paste).

Opens the first title for editing, presses Ctrl-Home on its comments, deletes all text
(Shift-F10, Yes), pastes a paragraph of more than 3,000 characters at once (tmux
paste-buffer -p, as a terminal pastes), saves it with Ctrl-End and the record with
Ctrl-W, and reads the comments back with an independent dBASE reader (dbfread): every
word of the paste is there, in order, wrapped before column 70. The tmux helpers are
those of tests/e2e/catalogue_e2e.py.

usage: paste_e2e.py QUILVARA QUILVARA_TOOL SOURCE_DIR
"""
import os
import sys
import time

SOURCE = os.path.abspath(sys.argv[3])
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import catalogue_e2e as e2e  # noqa: E402

e2e.QUILVARA, e2e.TOOL, e2e.SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
WORDS = " ".join("word%d" % i if i % 5 else "and-%d," % i for i in range(480))


def paste_into_comments(d):
    e2e.make_sample(d)
    dbf = os.path.join(d, "PRGLIB.DBF")
    first = e2e.first_title(dbf)
    status = e2e.start(d)
    e2e.wait_for("MAIN MENU")
    e2e.send("T")
    e2e.wait_for("File: PRGLIB")
    e2e.edit_title_comments()
    e2e.wait_for(">> MEMO <<")
    e2e.press("S-F10")
    e2e.wait_for("Do you really want to delete all text?")
    e2e.send("Y")
    time.sleep(0.3)

    e2e.check(len(WORDS) > 3000, "the paste is long")
    paste_file = os.path.join(d, "paste.txt")
    with open(paste_file, "w") as f:
        f.write(WORDS)
    e2e.tmux("load-buffer", "-b", "qvpaste", paste_file)
    started = time.time()
    e2e.tmux("paste-buffer", "-p", "-d", "-b", "qvpaste", "-t", e2e.SESSION)
    last_word = WORDS.split()[-1]
    e2e.wait_for(last_word, timeout=20)
    took = time.time() - started
    print("a paste of %d characters was on the screen after %.2f s" % (len(WORDS), took))
    e2e.check(took < 10, "the paste arrived in %.1f s" % took)
    e2e.press("C-End")
    e2e.wait_for("Press Ctrl-Home to edit comments")
    e2e.save_record_and_quit(status)

    again = e2e.same_title(dbf, first)
    e2e.check(len(again) == 1, "the title is still there")
    if again:
        stored = (again[0]["COMMENTS"] or "").replace("\r", "").replace("\x8d", "")
        lines = [l for l in stored.split("\n") if l.strip()]
        e2e.check(stored.split() == WORDS.split(),
                  "dbfread reads every pasted word in order (%d of %d words stored)"
                  % (len(stored.split()), len(WORDS.split())))
        e2e.check(len(lines) > 40 and all(len(l) < 70 for l in lines),
                  "the paste was wrapped before column 70 (%d lines)" % len(lines))
    e2e.tool_check(d)


def main():
    e2e.run_in_fresh_directory(paste_into_comments, prefix="qv-paste-e2e-")


if __name__ == "__main__":
    main()
