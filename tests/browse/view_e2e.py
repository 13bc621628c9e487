#!/usr/bin/python3
"""The record screen's View command in the quilvara program on a pseudo-terminal.

Runs the program on the sample catalogue inside tmux at 80x25 and reads the screen back
as the terminal shows it (capture-pane, Unicode glyphs): View on the categories (the
narrowed window, set back afterwards), the publishers and the titles; PgDn to the end of
the titles and PgUp back to the top; the F10 menu of a browse that may not change the
table; Escape and Enter ending the browse. The expected rows come from the sample's
tables read by an independent dBASE reader (dbfread). The tmux helpers are those of
tests/e2e/catalogue_e2e.py.

usage: view_e2e.py QUILVARA QUILVARA_TOOL SOURCE_DIR
"""
import os
import sys
import time

SOURCE = os.path.abspath(sys.argv[3])
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import catalogue_e2e as e2e  # noqa: E402

e2e.QUILVARA, e2e.TOOL, e2e.SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
check = e2e.check


def lines():
    return e2e.screen().split("\n")


def settle(pause=0.4):
    time.sleep(pause)
    return lines()


def cells(row):
    """The texts between the vertical lines of a browse row, trimmed."""
    return [c.strip() for c in row.strip("│").split("│")]


def view_categories(d):
    cats = sorted(r["CODE"] for r in e2e.records(os.path.join(d, "CATEGORY.DBF")))
    e2e.send("C")
    e2e.wait_for("File: CATEGORY")
    e2e.send("V")
    e2e.wait_for("DESCRIPTION")
    s = settle()
    # The window is narrowed to columns 1-30, without a title.
    check(s[0].startswith("┌[■=Quit]") and s[0].rstrip().endswith("[■Menu]┐")
          and len(s[0].rstrip()) == 30, "categories: the window spans 30 columns: %r" % s[0])
    check(cells(s[1])[:2] == ["CODE", "DESCRIPTION"], "categories: headings %r" % s[1])
    check(s[2].startswith("╞════╪"), "categories: the line under the headings %r" % s[2])
    shown = [cells(s[r])[0] for r in range(3, 3 + len(cats))]
    check(shown == cats, "categories: rows in code order %r" % shown)
    check("CATEGORY.DBF" in s[23], "categories: status line %r" % s[23])
    e2e.send("Escape")
    e2e.wait_for("Next Previous Top Bottom")
    s = settle()
    check("[■=Quit]" not in "\n".join(s), "categories: Escape ends the browse")
    e2e.send("Escape")
    e2e.wait_for("MAIN MENU")


def view_publishers(d):
    pubs = e2e.records(os.path.join(d, "PUBLISH.DBF"))
    first = sorted(r["COMPANY"].upper() for r in pubs)[0]
    e2e.send("P")
    e2e.wait_for("File: PUBLISH")
    e2e.send("V")
    e2e.wait_for("COMPANY")
    s = settle()
    check(cells(s[1])[:2] == ["COMPANY", "CONTACT"], "publishers: every field, in order %r" % s[1])
    check(cells(s[3])[0].upper() == first, "publishers: first company on top %r" % s[3])
    check("PUBLISH.IND" in s[23], "publishers: index name on the status line %r" % s[23])
    e2e.send("Enter")
    e2e.wait_for("Next Previous Top Bottom")
    e2e.send("Escape")
    e2e.wait_for("MAIN MENU")


def view_titles(d):
    titles = e2e.records(os.path.join(d, "PRGLIB.DBF"))
    order = sorted(titles, key=lambda r: (r["TITLE"].upper(), r["VERSION"]))
    count = len(titles)
    e2e.send("T")
    e2e.wait_for("File: PRGLIB")
    e2e.send("V")
    e2e.wait_for("Press <ESC> or <Enter> to exit")
    s = settle()
    check(s[0].startswith("┌[■=Quit]") and s[0].endswith("[■Menu]┐"),
          "titles: the window is set back to 80 columns: %r" % s[0])
    check(cells(s[1])[:4] == ["TITLE", "VERS", "ID", "DESCRIPTION"], "titles: headings %r" % s[1])
    check(cells(s[3])[0] == order[0]["TITLE"], "titles: first title on top %r" % s[3])
    check("/%d" % count in s[23] and "PRGLIB.IND" in s[23], "titles: status line %r" % s[23])
    check(s[24].startswith("└◄◄◄"), "titles: scroll buttons on the bottom line %r" % s[24])
    # PgDn: the bottom row's record goes to the top; at the end the bottom row is
    # empty and PgDn does nothing more.
    tops = []
    for _ in range(count // 18 + 2):
        e2e.send("PageDown")
        tops.append(cells(settle(0.25)[3])[0])
    s = lines()
    shown = [cells(s[r])[0] for r in range(3, 22)]
    last = shown.index(order[-1]["TITLE"]) if order[-1]["TITLE"] in shown else -1
    check(last >= 0 and all(t == "" for t in shown[last + 1:]) and tops[-1] == tops[-2],
          "titles: PgDn stops with the last title shown %r %r" % (tops, shown))
    check(shown[last - 1] == order[-2]["TITLE"], "titles: the rows above the last %r" % shown)
    for _ in range(count // 18 + 2):
        e2e.send("PageUp")
    s = settle()
    check(cells(s[3])[0] == order[0]["TITLE"], "titles: PgUp back to the first title %r" % s[3])
    # The menu of a browse that may not change the table.
    e2e.send("F10")
    e2e.wait_for("Quit Menu")
    s = settle()
    items = [row[66:77].strip() for row in s[4:11]]
    check(items == ["Goto", "Find", "Go Top", "Go Bottom", "Search", "Continue", "Quit Menu"],
          "titles: menu items %r" % items)
    e2e.send("Up", "Up", "Up", "Up", "Enter")  # Go Bottom
    s = settle()
    check("Quit Menu" not in "\n".join(s), "titles: the menu closes after a choice")
    check(cells(s[21])[0] == order[-1]["TITLE"],
          "titles: Go Bottom puts the last title on the bottom row %r" % s[21])
    # Typing into a browse that may not change the table does nothing.
    e2e.send("x")
    e2e.press("F3")
    e2e.wait_for("Appending Records not permitted. Press any key...")
    e2e.send("Space")
    e2e.send("Escape")
    e2e.wait_for("Next Previous Top Bottom")


def view_each_table(d):
    e2e.make_sample(d)
    status = e2e.start(d)
    e2e.wait_for("MAIN MENU")
    view_categories(d)
    view_publishers(d)
    view_titles(d)
    e2e.send("Escape")
    e2e.wait_for("MAIN MENU")
    e2e.send("Q")
    check(e2e.exit_status(status) == 0, "the program ends with status 0")
    e2e.tool_check(d)


def main():
    e2e.run_in_fresh_directory(view_each_table, prefix="qv-view-")


if __name__ == "__main__":
    main()
