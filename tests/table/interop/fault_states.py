"""The table states that tests/table/durability_test.cpp saved while it failed every file
call of an operation in turn, read by python3-dbfread with their memo files: each one
must read exactly as the state before the operation or the state after it (records and
deleted records with their memo texts and links, and the record count of the header).
Layout: STATES/<operation>/{before,after,1,2,...}/T.DBF + T.DBT, every state saved once.
Usage: fault_states.py STATES"""
import os
import sys

import dbfread


def read(d):
    """The header's count, then the live and the deleted records: each field's value,
    memo texts included, and the memo links as stored (a memo pack changes only them)."""
    path = os.path.join(d, "T.DBF")
    t = dbfread.DBF(path, encoding="cp437", load=True)
    raw = dbfread.DBF(path, encoding="cp437", load=True, raw=True)
    memos = [f.name for f in t.fields if f.type == "M"]

    def rows(parsed, stored):
        return [list(p.items()) + [(m + " link", s[m]) for m in memos]
                for p, s in zip(parsed, stored, strict=True)]

    return (t.header.numrecords, rows(t.records, raw.records), rows(t.deleted, raw.deleted))


def show(s):
    count, live, deleted = s
    lines = ["  %d records in the header" % count]
    lines += ["  %s%s" % (mark, items) for mark, rows in ((" ", live), ("*", deleted))
              for items in rows]
    return "\n".join(lines)


def main(root):
    bad = []
    total = 0
    operations = sorted(os.listdir(root))
    if not operations:
        bad.append("no operation saved its states in " + root)
    for op in operations:
        d = os.path.join(root, op)
        before, after = read(os.path.join(d, "before")), read(os.path.join(d, "after"))
        if before == after:
            bad.append("%s: the state after reads as the state before" % op)
        states = sorted((s for s in os.listdir(d) if s.isdigit()), key=int)
        if not states:
            bad.append("%s: no state saved" % op)
        for s in states:
            total += 1
            try:
                got = read(os.path.join(d, s))
            except Exception as e:  # a state dbfread cannot read is neither
                bad.append("%s, state %s: dbfread fails: %r" % (op, s, e))
                continue
            if got != before and got != after:
                bad.append("%s, state %s reads as neither before nor after:\n%s\nbefore:\n%s\n"
                           "after:\n%s" % (op, s, show(got), show(before), show(after)))
        print("%s: %d distinct states" % (op, len(states)))
    for b in bad:
        print("FAIL: " + b)
    print("%d states of %d operations read by dbfread" % (total, len(operations)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
