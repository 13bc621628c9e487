"""Small hand-made table, memo and index files for the tool's checks (the exact bytes,
built field by field), and running the tool on them."""
import contextlib
import json
import os
import shutil
import struct
import subprocess
import tempfile


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def run_tool(tool, *args):
    """Status, stdout and stderr of quilvara-tool with the arguments."""
    r = subprocess.run([tool, *args], capture_output=True)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


def unprivileged():
    """The command prefix that runs a program as nobody when we are root, for whom file
    permissions do not hold (empty otherwise, or without setpriv)."""
    if os.geteuid() == 0 and shutil.which("setpriv"):
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    return []


@contextlib.contextmanager
def unprivileged_copies(tool, folder):
    """For a run under unprivileged(): copies of the program and of a folder (modes
    kept) in a fresh folder under /tmp that anyone may search, because nobody need not
    reach the checkout (a clone under a private folder, as CI runners make). Yields the
    paths to use: the copies, or the originals when nothing runs as nobody."""
    if not unprivileged():
        yield tool, folder
        return
    place = tempfile.mkdtemp(prefix="qv-nobody-", dir="/tmp")
    try:
        os.chmod(place, 0o755)
        tool_copy = os.path.join(place, os.path.basename(tool))
        shutil.copy2(tool, tool_copy)
        folder_copy = os.path.join(place, os.path.basename(folder))
        shutil.copytree(folder, folder_copy)
        yield tool_copy, folder_copy
    finally:
        for d, _, _ in os.walk(place):
            os.chmod(d, 0o755)
        shutil.rmtree(place, ignore_errors=True)


def check_json(tool, *files):
    """quilvara-tool check --json: the status, the finding objects and the summary."""
    rc, out, err = run_tool(tool, "check", "--json", *files)
    lines = [json.loads(line) for line in out.splitlines()]
    if not lines or "summary" not in lines[-1]:
        raise AssertionError("check --json %s: no summary line: %r %r" % (files, out, err))
    return rc, lines[:-1], lines[-1]


def table(fields, rows, version=None, code_page=1):
    """A dBASE III table: fields (name, type, length, decimals), rows of raw field texts
    (bytes) with the deletion flag first."""
    rl = 1 + sum(f[2] for f in fields)
    hl = 32 + 32 * len(fields) + 1
    memo = any(f[1] == "M" for f in fields)
    v = version if version is not None else (0x83 if memo else 0x03)
    head = struct.pack("<BBBBIHH", v, 91, 5, 17, len(rows), hl, rl) + b"\0" * 17 + bytes([code_page]) + b"\0\0"
    for name, kind, length, dec in fields:
        head += name.encode().ljust(11, b"\0") + kind.encode() + b"\0" * 4 + bytes([length, dec]) + b"\0" * 14
    head += b"\r"
    body = b"".join(r[0] + b"".join(r[1:]) for r in rows)
    return head + body + b"\x1a"


def old_table(fields, rows, count=None):
    """A table of the older layout (version byte 0x02): a 16-bit count, the date as
    month, day, year - 1900, 16-byte descriptors from offset 8 ending with 0x0D, the
    records after the fixed 521-byte header. Fields and rows as for table()."""
    rl = 1 + sum(f[2] for f in fields)
    n = len(rows) if count is None else count
    head = struct.pack("<BHBBBH", 0x02, n, 7, 4, 84, rl)
    for name, kind, length, dec in fields:
        head += name.encode().ljust(11, b"\0") + kind.encode() + bytes([length, 0, 0, dec])
    head = (head + b"\r").ljust(521, b"\0")
    body = b"".join(r[0] + b"".join(r[1:]) for r in rows)
    return head + body + b"\x1a"


def memo_file(texts, next_free=None):
    """A memo file with each text (bytes, end marks included) at the next block."""
    body = b""
    blocks = []
    for t in texts:
        blocks.append(1 + len(body) // 512)
        body += t
        if len(body) % 512:
            body += b"\0" * (512 - len(body) % 512)
    data = bytearray(512) + body
    size_blocks = (len(data) + 511) // 512
    struct.pack_into("<I", data, 0, size_blocks if next_free is None else next_free)
    return bytes(data), blocks


def index_file(keys, key_length, record_count=None):
    """An index file over keys (bytes, one a record, record 1 first): a balanced tree in
    key order, equal keys in record order and to the right of the first of them, node 1
    the root, the nodes numbered level by level. Gives the bytes and, for each node
    number, its (record number, key)."""
    entries = sorted((k.ljust(key_length, b" ")[:key_length], r + 1) for r, k in enumerate(keys))
    size = key_length + 21
    nodes = {}  # node number -> [rec, right, left, parent, key]
    order = []  # (lo, hi, parent, side) waiting for a number, level by level
    if entries:
        order.append((0, len(entries), 0, None))
    number = 0
    while order:
        lo, hi, parent, side = order.pop(0)
        m = (lo + hi) // 2
        while m > lo and entries[m - 1][0] == entries[m][0]:
            m -= 1
        number += 1
        key, rec = entries[m]
        nodes[number] = [rec, 0, 0, parent, key]
        if side == "left":
            nodes[parent][2] = number
        elif side == "right":
            nodes[parent][1] = number
        if lo < m:
            order.append((lo, m, number, "left"))
        if m + 1 < hi:
            order.append((m + 1, hi, number, "right"))
    count = len(keys) if record_count is None else record_count
    first = entries[0][1] if entries else 0
    last = entries[-1][1] if entries else 0
    head = struct.pack("<HiiBHii", 0x5431, first, last, key_length, 0, count, 0).ljust(size, b"\0")
    body = b""
    if not nodes:
        body = struct.pack("<iiiii", 0, 1, 0, 0, 0) + bytes([key_length]) + b"\0" * key_length
    for n in range(1, number + 1):
        rec, right, left, parent, key = nodes[n]
        body += struct.pack("<iiiii", rec, n, right, left, parent) + bytes([key_length]) + key
    return head + body, {n: (v[0], v[4]) for n, v in nodes.items()}
