#!/usr/bin/python3
"""Cells, colours and beeps of the quilvara program on a pseudo-terminal (tmux, 80x25).

The screens are read back with their colours (capture-pane -e) and compared cell by cell
with the catalogue's layout: the main menu, a record screen with its status line, bar and
description row, a message box, the Find prompt, the titles form's look-up with the
"Codes" list, both palettes. Beeps are the terminal bell, seen by tmux on a window that is
not the current one. The tmux helpers are those of tests/e2e/catalogue_e2e.py.

usage: qa_e2e.py SCENARIO QUILVARA QUILVARA_TOOL SOURCE_DIR
scenarios: colour, mono, beeps, dialogs
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue_e2e as e2e  # noqa: E402

# Terminal colour numbers back to the PC's: the terminal's 1 is red where the PC's 1 is
# blue, and so on.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
OTHER_ESCAPE = re.compile(r"\x1b[^a-zA-Z]*[a-zA-Z]")


def cells():
    """The screen as rows of (character, foreground, background, blink) cells, colours
    as PC colour numbers. tmux carries the colour state from one row to the next."""
    raw = e2e.tmux("capture-pane", "-t", e2e.SESSION + ":0", "-p", "-e", capture=True) or ""
    fg, bg, bright, blink = 7, 0, False, False
    grid = []
    for line in raw.split("\n")[:25]:
        row, i = [], 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                codes = [int(p) if p else 0 for p in m.group(1).split(";")] or [0]
                k = 0
                while k < len(codes):
                    p = codes[k]
                    if p == 0:
                        fg, bg, bright, blink = 7, 0, False, False
                    elif p == 1:
                        bright = True
                    elif p == 22:
                        bright = False
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif 30 <= p <= 37:
                        fg = ANSI_TO_PC[p - 30]
                    elif 90 <= p <= 97:
                        fg = ANSI_TO_PC[p - 90] + 8
                    elif p == 39:
                        fg = 7
                    elif 40 <= p <= 47:
                        bg = ANSI_TO_PC[p - 40]
                    elif 100 <= p <= 107:
                        bg = ANSI_TO_PC[p - 100]
                    elif p == 49:
                        bg = 0
                    elif p in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                        n = codes[k + 2]
                        c = ANSI_TO_PC[n % 8] + (8 if 8 <= n < 16 else 0)
                        if p == 38:
                            fg = c
                        else:
                            bg = c % 8
                        k += 2
                    k += 1
                i = m.end()
                continue
            m = OTHER_ESCAPE.match(line, i)
            if m:
                i = m.end()
                continue
            row.append((line[i], fg + (8 if bright and fg < 8 else 0), bg, blink))
            i += 1
        grid.append(row)
    return grid


def cell(grid, col, row):
    r = grid[row - 1] if row - 1 < len(grid) else []
    # capture-pane leaves out the blanks at the end of a row
    return r[col - 1] if col - 1 < len(r) else (" ", None, None, False)


def text(grid, col, row, length):
    return "".join(cell(grid, c, row)[0] for c in range(col, col + length))


def expect_cells(grid, where, table):
    """table rows: (column, row, text, foreground, background); every cell of the text
    must hold its character in those colours (None: colour not checked)."""
    for col, row, want, fg, bg in table:
        got = text(grid, col, row, len(want))
        e2e.check(got == want, "%s: %r at column %d row %d, got %r" % (where, want, col, row, got))
        for k in range(len(want)):
            _, f, b, _ = cell(grid, col + k, row)
            if fg is not None and f is not None:
                e2e.check(f == fg, "%s: foreground of column %d row %d is %s, want %d"
                          % (where, col + k, row, f, fg))
            if bg is not None and b is not None:
                e2e.check(b == bg, "%s: background of column %d row %d is %s, want %d"
                          % (where, col + k, row, b, bg))


def run(d, *params):
    e2e.make_sample(d)
    status = e2e.start(d, *params)
    e2e.tmux("set-option", "-t", e2e.SESSION, "monitor-bell", "on")
    e2e.tmux("new-window", "-d", "-t", e2e.SESSION)
    e2e.wait_for("MAIN MENU")
    time.sleep(0.3)
    return status


def quit_program(status):
    e2e.send("Escape")
    e2e.wait_for("MAIN MENU")
    e2e.send("Q")
    e2e.check(e2e.exit_status(status) == 0, "the program ends with status 0")


DATE = time.strftime("%m/%d/%Y")
BAR_HOT = [7, 16, 20, 27, 34, 39, 45, 50, 54, 58, 63, 70, 76]  # Next is under the bar


def colour(d):
    status = run(d)
    g = cells()
    table = [
        (1, 1, "\u2500" * 34, 15, 1), (35, 1, DATE, 15, 1), (45, 1, "\u2500" * 36, 15, 1),
        (1, 2, " QUILVARA ", 15, 5), (68, 2, "version 1.20", 15, 5),
        (1, 3, "\u2500" * 80, 15, 1), (1, 24, "\u2500" * 80, 15, 1),
        (33, 8, "\u2588\u2580 MAIN MENU \u2580\u2588", 15, 1),
        (33, 15, "\u2588" + "\u2584" * 13 + "\u2588", 15, 1),
        (34, 9, " Titles     ", 14, 4),  # the bar, yellow on red over columns 34-45
        (48, 9, "  ", 8, 0), (35, 16, " " * 15, 8, 0),  # the shadow
        (1, 25, "Add, Edit, Browse Software Programs", 15, 1),
    ]
    for n, item in enumerate(["Categories", "Publishers", "Data_Files", "Reports", "Quit"]):
        table += [(35, 10 + n, item[0], 14, 1), (36, 10 + n, item[1:], 15, 1)]
    expect_cells(g, "main menu", table)

    e2e.send("T")
    e2e.wait_for("File: PRGLIB")
    time.sleep(0.3)
    g = cells()
    table = [
        (1, 1, " " + DATE + " ", 0, 7), (13, 1, " " * 7, 0, 7),
        (21, 1, " Total Records:   64 File: PRGLIB Last Update: ", 0, 7),
        (6, 3, "Title...........:", 15, 1), (23, 3, "Addrline", 0, 7),
        (6, 7, "Category........:", 15, 1), (23, 7, "PM", 0, 7),
        (28, 7, "Personal managers", 15, 1),
        (1, 23, "\u2500" * 80, 15, 1),
        (1, 24, " Next ", 14, 0), (8, 24, "revious", 15, 1),
        (1, 25, "Display next record.", 14, 0), (53, 25, "Press  F10  to change Index", 14, 0),
    ]
    table += [(c, 24, text(g, c, 24, 1), 14, 1) for c in BAR_HOT]
    expect_cells(g, "titles screen", table)
    e2e.check(cell(g, 13, 1)[3], "the DELETED place of the status line blinks")
    e2e.check(text(g, 2, 24, 78) == "Next Previous Top Bottom Search Find Limit Edit Add Del "
              "View Report Clean Quit", "the command bar: %r" % text(g, 2, 24, 78))

    # A message box: the colour palette's frame 7 on 5 and text 15 on 5, centred.
    e2e.send("F10")
    e2e.wait_for("Index has been changed to CATEGORY CODE...")
    g = cells()
    expect_cells(g, "F10 message", [
        (18, 11, "\u250c" + "\u2500" * 44 + "\u2510", 7, 5),
        (18, 12, "\u2502", 7, 5), (19, 12, " Index has been changed to CATEGORY CODE... ", 15, 5),
        (63, 12, "\u2502", 7, 5), (64, 12, "  ", 8, 0),
    ])
    e2e.send("Space")
    time.sleep(0.3)

    # Find: the prompt in 7 on 0, the field being edited in the selected colour.
    e2e.send("F")
    e2e.wait_for("Enter Category CODE to find:")
    g = cells()
    expect_cells(g, "Find prompt", [(1, 25, " Enter Category CODE to find: ", 7, 0),
                                    (31, 25, " " * 30, 15, 2)])
    e2e.send("Escape")
    time.sleep(0.3)

    # Add: an unknown code beeps, says so in red on grey and opens the "Codes" list.
    e2e.send("A")
    e2e.wait_for("Enter the TITLE of the software program")
    e2e.send("Down", "Down", "Down")
    e2e.wait_for("Enter a 2 character category code")
    e2e.send("q", "x")
    e2e.wait_for("Codes")
    time.sleep(0.3)
    g = cells()
    expect_cells(g, "Codes list", [
        (5, 25, "Not found in list...", 4, 7),
        (53, 5, "\u2554" + "\u2550" * 11 + "Codes", 15, 2),
        (53, 6, "\u2551", 15, 2), (54, 6, " AC  Accounting ", 15, 4),
        (54, 7, " CM  Communications", 15, 2),
    ])
    e2e.send("Escape")
    e2e.wait_for("Add a new category now?")
    e2e.send("N")
    time.sleep(0.3)
    e2e.send("Escape")
    e2e.wait_for("File: PRGLIB")
    quit_program(status)


def mono(d):
    status = run(d, "/m/")
    g = cells()
    expect_cells(g, "mono main menu", [
        (1, 1, "\u2500" * 34, 7, 0), (1, 2, " QUILVARA ", 15, 5),
        (35, 10, "C", 14, 1), (36, 10, "ategories", 7, 0), (34, 9, " Titles     ", 14, 4),
    ])
    e2e.send("T")
    e2e.wait_for("File: PRGLIB")
    time.sleep(0.3)
    g = cells()
    # Input fields are bracketed: the delimiters move each field one column right.
    expect_cells(g, "mono titles screen", [
        (6, 3, "Title...........:[", 7, 0), (24, 3, "Addrline", 15, 0), (49, 3, "]", 7, 0),
        (24, 7, "PM", 15, 0), (28, 7, "Personal managers", 7, 0),
        (1, 1, " " + DATE + " ", 0, 7), (7, 24, "P", 14, 1), (8, 24, "revious", 7, 0),
    ])
    # The message box keeps its default colours, black on light grey.
    e2e.send("F10")
    e2e.wait_for("Index has been changed to CATEGORY CODE...")
    g = cells()
    expect_cells(g, "mono message", [(18, 12, "\u2502", 0, 7),
                                     (19, 12, " Index has been changed", 0, 7)])
    e2e.send("Space")
    time.sleep(0.3)
    quit_program(status)


def dialogs(d):
    """The data files menu's dialogs. Reindex and the comments pack wait for no key, so
    their boxes must be sent to the terminal by the boxes themselves: the terminal's
    output is logged (pipe-pane) and searched for them."""
    status = run(d)
    log = os.path.join(d, "terminal.log")
    e2e.tmux("pipe-pane", "-t", e2e.SESSION + ":0", "-o", "cat >> " + log)
    e2e.send("D")
    e2e.wait_for("DATA FILES")
    e2e.send("I")
    e2e.wait_for("Are You Sure?")
    g = cells()
    expect_cells(g, "Are You Sure?", [
        (32, 9, "\u250c" + "\u2500" * 15 + "\u2510", 7, 5),
        (33, 10, " Are You Sure? ", 15, 5),
        (34, 12, " Yes ", 15, 0), (41, 12, " No ", 0, 7),  # the focused button, the other
        (49, 10, "  ", 8, 0), (49, 11, " \u2588", 8, 0),  # the box's shadow, over the menu's
        (51, 11, "\u2580\u2580\u2580\u2580 DATA FILES ", 15, 1),
        (52, 12, "Reindex Titles     ", 14, 4), (61, 13, "a", 14, 1), (55, 15, "k", 14, 1),
        (1, 25, "Rebuild corrupted indexes", 15, 1),
    ])
    e2e.send("Y")
    e2e.wait_for("Rebuild corrupted indexes")
    e2e.send("K")
    e2e.wait_for("% of the comments file is wasted space. Pack comments?")
    e2e.send("Y")
    time.sleep(0.5)
    e2e.send("Q")
    e2e.wait_for("MAIN MENU")
    e2e.tmux("pipe-pane", "-t", e2e.SESSION + ":0")
    with open(log, "rb") as f:
        out = f.read().decode("utf-8", "replace")
    e2e.check("\u2219\u2219100%" in out, "the progress box's scale reached the terminal")
    e2e.check("Packing Comments File..." in out, "the packing notice reached the terminal")
    e2e.send("Q")
    e2e.check(e2e.exit_status(status) == 0, "the program ends with status 0")


def bell_after(*keys):
    """Sends keys to the program's window while another window is current; true when
    the terminal bell rang meanwhile."""
    s = e2e.SESSION
    e2e.tmux("select-window", "-t", s + ":0")  # clears the flag
    e2e.tmux("select-window", "-t", s + ":1")
    e2e.press(*keys, target=s + ":0")
    time.sleep(0.5)
    rang = (e2e.tmux("display-message", "-p", "-t", s + ":0", "#{window_bell_flag}",
                     capture=True) or "").strip() == "1"
    e2e.tmux("select-window", "-t", s + ":0")
    return rang


def beeps(d):
    status = run(d)
    e2e.send("T")
    e2e.wait_for("File: PRGLIB")
    time.sleep(0.3)
    cases = [  # keys, bell expected, title shown afterwards
        (("Up",), True, "Addrline"),  # Previous on the first record
        (("Down",), False, "Almanack Planner"),
        (("End",), False, "Wirecount"),
        (("N",), True, "Wirecount"),  # Next on the last record stays there
        (("PageDown",), True, "Wirecount"),
        (("Home",), False, "Addrline"),
        (("F10",), True, "Addrline"),  # each index change beeps
        (("Space",), False, "Addrline"),
    ]
    for keys, bell, title in cases:
        rang = bell_after(*keys)
        e2e.check(rang == bell, "%s: bell %s, want %s" % (keys, rang, bell))
        if keys != ("F10",):
            e2e.wait_for("Title...........:" + title)
    quit_program(status)


def main():
    scenario = sys.argv[1]
    e2e.QUILVARA, e2e.TOOL, e2e.SOURCE = (os.path.abspath(a) for a in sys.argv[2:5])
    e2e.run_in_fresh_directory({"colour": colour, "mono": mono, "beeps": beeps,
                                "dialogs": dialogs}[scenario],
                               prefix="qv-qa-e2e-")


if __name__ == "__main__":
    main()
