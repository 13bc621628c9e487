"""Small hand-made table and memo files for the tool's checks: the exact bytes of a
dBASE III table and of a memo file, built field by field."""
import struct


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
