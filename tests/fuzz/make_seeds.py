#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<harness>/ from the test data, the vectors
and hand-made hostile inputs. The snapshot_wire seeds are serialised snapshots of
the Jet fixtures and are kept as committed; findings are added by hand.

Inputs of harnesses that use FuzzedDataProvider put their numbers at the end,
least significant byte first (that is how the provider reads them)."""

import base64
import os
import sqlite3
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "fixtures")
CORPUS = os.path.join(HERE, "corpus")


def write(harness, name, data):
    folder = os.path.join(CORPUS, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def vec_records(name):
    """The records of a vector file as dictionaries."""
    records, current = [], {}
    with open(os.path.join(DATA, "vectors", name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                if current:
                    records.append(current)
                current = {}
            elif not line.startswith(("#", "[")) and " = " in line + " ":
                key, _, value = line.partition("=")
                current[key.strip()] = value.strip()
    if current:
        records.append(current)
    return records


def provider_tail(*numbers):
    """Numbers (value, bytes, lowest value) in the order FuzzedDataProvider takes
    them from the end of the input, as the bytes that end the input."""
    taken = b"".join((value - low).to_bytes(size, "big") for value, size, low in numbers)
    return taken[::-1]


def base64_seeds():
    for i, r in enumerate(vec_records("base64.vec")):
        if "Text" in r:
            write("base64_decode", f"vector_{i}", r["Text"])
    for name, text in {
        "line_breaks": "Zm9v\r\nYmFy\nYg==",
        "padding_inside": "Zg==Zm8=Zm9v",
        "outside_alphabet": "-_ \x00\xff~Zm9v",
        "trailing_three": "Zm9vYmE",
    }.items():
        write("base64_decode", name, text)


def text_seeds():
    for i, key in enumerate([b"0123456789abcdef0123456789abcdef", b"k", bytes(range(56))]):
        text = base64.b64encode(("page %d <html>" % i).encode() * 3)
        # key bytes first, then the text; the key length and the mode at the end
        write("decrypt_text", f"key{len(key)}", key + text + bytes([i % 5, len(key) - 1]))
    write("decrypt_text", "no_key", b"Zm9v" + b"\x00\x00")


def mode_seeds():
    for mode in range(6):
        for key_bytes in (1, 7, 32, 56):
            plain = bytes((mode * 31 + i) & 0xFF for i in range(67))
            tail = provider_tail((mode, 1, 0), (key_bytes * 8, 2, 0), (key_bytes & 1, 1, 0),
                                 (3, 1, 1), (13, 1, 0), (8, 1, 0), (40, 1, 0))  # three calls
            key = bytes(range(1, key_bytes + 1))
            write("cipher_modes", f"mode{mode}_key{key_bytes}", key + bytes(8) + plain + tail)


def recipe_seeds():
    for i, r in enumerate(vec_records("records.vec")):
        if "Cipher" not in r:
            continue
        prefix = r["Prefix"].encode("latin-1")[:32].ljust(32, b" ")
        stored = bytes.fromhex(r["Cipher"])
        tail = provider_tail((int(r["Id"]), 4, -(2 ** 31)), (i % 7, 2, 0))
        write("row_recipe", f"record_{i}", prefix + stored + tail)


def jet_header_seeds():
    for name, password in [("V1997_no-password.mdb", ""), ("V2000_no-password.mdb", "x"),
                           ("V2000_with-password.mdb", "password"), ("V2003_with-password.mdb", "wrong"),
                           ("sample.mdb", "Qa-Viewer-12"), ("db-enc.mdb", "")]:
        with open(os.path.join(DATA, "jet", name), "rb") as f:
            head = f.read(0x18 + 128)
        write("jet_header", name, head + password.encode())


def lval_page(size, row_count_offset, rows):
    """A long-value page holding `rows` from its end backwards."""
    page = bytearray(size)
    page[0] = 1
    page[4:8] = b"LVAL"
    struct.pack_into("<H", page, row_count_offset, len(rows))
    end = size
    for i, row in enumerate(rows):
        start = end - len(row)
        page[start:end] = row
        struct.pack_into("<H", page, row_count_offset + 2 + 2 * i, start)
        end = start
    return bytes(page)


def long_value_seeds():
    def seed(name, reference, pages, page_size_index, jet3):
        tail = provider_tail((page_size_index, 1, 0), (1 if jet3 else 0, 1, 0), (len(reference), 1, 0))
        write("jet_long_value", name, reference + pages + tail)

    inline = struct.pack("<II", 0x80000000 | 5, 0) + bytes(4) + b"hello"
    seed("inline", inline, b"", 0, False)
    single = struct.pack("<II", 0x40000000 | 6, 0x000) + bytes(4)
    seed("single_row", single, lval_page(128, 12, [b"single"]), 0, False)
    # A chain: page 0 row 0 -> page 1 row 0 -> end.
    chain = struct.pack("<II", 10, 0x000) + bytes(4)
    pages = lval_page(128, 8, [struct.pack("<I", 0x100) + b"first"]) + \
        lval_page(128, 8, [struct.pack("<I", 0) + b"-next"])
    seed("chain", chain, pages, 0, True)
    looping = struct.pack("<II", 100, 0x000) + bytes(4)
    seed("chain_loop", looping, lval_page(128, 12, [struct.pack("<I", 0) + b"loop"]), 0, False)


def sqlite_file(name, statements, wal=False):
    path = os.path.join(CORPUS, "sqlite_open", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size = 512")
    if wal:
        db.execute("PRAGMA journal_mode = WAL")
    for statement in statements:
        db.execute(statement)
    db.commit()
    db.close()


SCHEMA = ["CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, HtmlContCmpr BLOB, HtmlImgCont BLOB)",
          "CREATE TABLE t_Answers(Id INTEGER PRIMARY KEY, TaskID INTEGER, HtmlContCmpr BLOB)"]
ROWS = ["INSERT INTO t_Tasks VALUES (1, x'0011223344', NULL), (2, x'55', x'66')",
        "INSERT INTO t_Answers VALUES (1, 1, x'01'), (2, 2, x'02'), (3, 1, NULL)"]


def sqlite_seeds():
    sqlite_file("plain", SCHEMA + ROWS)
    sqlite_file("wal_mode", SCHEMA + ROWS, wal=True)
    # The hostile rows of the hostile-input issue: rowid columns, Ids that are no whole number.
    sqlite_file("rowid_column", ["CREATE TABLE t_Tasks(Id INTEGER, rowid INTEGER, HtmlContCmpr BLOB, HtmlImgCont BLOB)",
                                 "CREATE TABLE t_Answers(Id INTEGER, _rowid_ INTEGER, oid INTEGER, TaskID, HtmlContCmpr)",
                                 "INSERT INTO t_Tasks VALUES (1, 3, x'01', NULL), (2, 3, x'02', NULL)",
                                 "INSERT INTO t_Answers VALUES (1, 3, 3, 1, x'01'), (2, 3, 3, 2, x'02')"])
    sqlite_file("odd_ids", ["CREATE TABLE t_Tasks(Id, HtmlContCmpr, HtmlImgCont)",
                            "CREATE TABLE t_Answers(Id, TaskID, HtmlContCmpr)",
                            "INSERT INTO t_Tasks VALUES (NULL, x'01', NULL), (2.5, 'text', 7), ('x', NULL, NULL)",
                            "INSERT INTO t_Answers VALUES (1, 2.5, x'01'), (2, NULL, 'a'), (3, 9e99, x'')"])
    sqlite_file("without_rowid", ["CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, HtmlContCmpr, HtmlImgCont) WITHOUT ROWID",
                                  "CREATE TABLE t_Answers(Id, TaskID, HtmlContCmpr)"])
    sqlite_file("views_and_quotes", ['CREATE TABLE "t_Tasks_"(a)',
                                     'CREATE VIEW t_Tasks AS SELECT 1 AS Id, x\'00\' AS HtmlContCmpr, NULL AS HtmlImgCont',
                                     'CREATE TABLE "t_Answers"("Id""", "TaskID", "HtmlContCmpr")'])
    for source in ("sample/sample.sqlite",):
        with open(os.path.join(DATA, source), "rb") as f:
            write("sqlite_open", "sample_sqlite", f.read())


def text_rule_seeds():
    expected = os.path.join(DATA, "sample", "expected")
    for name in sorted(os.listdir(expected))[:4]:
        with open(os.path.join(expected, name), "rb") as f:
            write("looks_like_text", name, f.read())
    write("looks_like_text", "two_percent", b"\x01" + b"a" * 49)
    write("looks_like_text", "just_over", b"\x01" + b"a" * 48)
    write("looks_like_text", "allowed_controls", b"\t\n\f\r\x80\xff" * 10)
    write("looks_like_text", "c_string", "Yes!".encode() + b"\0\0")
    write("looks_like_text", "nul_only", b"\0" * 20)


def page_encoding_seeds():
    """The first byte chooses the fallback code page; the rest is the page."""
    russian = "Фотосинтез растений"
    for name, fallback, page in (
        ("meta_charset", 0, b'<meta charset="windows-1251"><p>' + russian.encode("cp1251")),
        ("http_equiv", 1, b"<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=koi8-r'>"
         + russian.encode("koi8_r")),
        ("undeclared_cp1251", 2, b"<p>" + russian.encode("cp1251")),
        ("undeclared_cp1252", 0, "<p>Café crème &#150; &eacute;".encode("cp1252")),
        ("utf8", 3, "<p>φωτοσύνθεση</p>".encode("utf-8")),
        ("utf8_bom", 1, b"\xef\xbb\xbf<meta charset=koi8-r>" + "Σ".encode("utf-8")),
        ("utf16_bom", 0, b"\xff\xfe" + "<p>Ω</p>".encode("utf-16-le")),
        ("in_comment", 0, b"<!-- <meta charset=koi8-r> --><p>\xe9"),
        ("in_value", 2, b"<a title='<meta charset=koi8-r>'>\xe9</a>"),
        ("cut_tag", 1, b"<meta charset=\"koi8"),
        ("late", 0, b"<p>" + b"x" * 1100 + b"<meta charset=koi8-r>\xe9"),
        ("invalid_utf8_fallback", 3, b"<p>\xcf\x86p>\xd4\xee\xf2\xee" + "σύνθεση</p>".encode("utf-8")),
    ):
        write("page_encoding", name, bytes([fallback]) + page)


def terminal_text_seeds():
    """Text from pages, names and servers as it reaches qel's output."""
    for name, text in (
        ("title_and_bell", b"A beacon \x1b]0;owned\x07 rings"),
        ("csi_clear", b"\x1b[2J\x1b[H\x1b[31mred\x1b[0m"),
        ("c1_csi", "caf\u00e9 \u009b2J \u0085 end".encode("utf-8")),
        ("forged_line", b"caption\ntask 9 question 9: forged\r\n"),
        ("letters", "\u0424\u043e\u0442\u043e \u03c6\u03c9\u03c2 \u20ac\t\U0001f600".encode("utf-8")),
        ("invalid_utf8", b"\xc2\x9b\xc2 \x9b\xff\xfe\x80 \x7f\x00"),
        ("escape_lookalike", b"literal \\x1b stays"),
    ):
        write("terminal_text", name, text)


def filter_seeds():
    for i, text in enumerate(["", "TaskID=1", "TaskID=-2147483648", "TaskID=2147483647", "TaskID=2147483648",
                              "TaskID=-2147483649", "TaskID=000000000000000000012", "taskid=1", "TaskID= 1",
                              "TaskID=1;DROP TABLE t_Tasks", "TaskID=-", "TaskID=\u0661", "TaskID=1\n"]):
        write("row_filter", f"filter_{i}", text)


def uri_seeds():
    for name, text in {
        "plain": "postgresql://someone@db.example:5433/bank?sslmode=require",
        "password_hash": "postgresql://u:pa#ss?w@db.example/bank",
        "password_slash": "postgres://u:a/b%40c@db.example/bank",
        "sslpassword": "postgresql://u@h/bank?sslpassword=k3y&sslmode=verify-full",
        "encoded_names": "postgresql://u@h/bank?pass%77ord=x&ssl%70assword=y",
        "hosts": "postgresql://u@h1:5432,h2:5433/bank?host=/run/pg",
        "ipv6": "postgresql://u@[::1]:5432/bank",
        "bad_percent": "postgresql://u@h/bank?password=a%zzb",
        "other_scheme": "mysql://u:p/q?r@h/db?password=x#frag",
        "path": "/banks/a@b?c.sqlite",
        "unexpected_character": "p@[::ostgr,e/u@[::1]ban32-bank",
        "invalid_utf8_dbname": b".oostgres://u:a\x1cb%80c\xc0db.k",
    }.items():
        write("uri_location", name, text)


def settings_seeds():
    for name, text in {
        "example": "# comment\nDatabase=/data/1.mdb\nContentKeyPrefix=\"  0123456789abcdef0123456789abc\"\n",
        "crlf_sections": "[main]\r\nDatabasePassword = secret \r\n; note\r\nDatabase=rel/1.mdb\r\n",
        "unknown_key": "Colour=blue\n",
        "no_equals": "Database\n",
        "duplicates": "ContentKeyPrefix=a\nContentKeyPrefix=b\nDatabasePassword=\"\"\n",
        "quotes_only": "DatabasePassword=\"\nContentKeyPrefix=\"\"\"\n",
        "long_key": "K" * 3000 + "=v\n",
    }.items():
        write("settings_file", name, text)


def qel_args_seeds():
    """Command lines, their words separated by NUL bytes: every subcommand with
    its options, help and version, and refusals (secrets, bad values, extras)."""
    for name, words in {
        "info": ["info", "q.sqlite"],
        "export": ["export", "q.sqlite", "out", "--task", "2", "--task=3", "-j", "4", "--force", "-q"],
        "search": ["search", "q.sqlite", "-E", "-i", "--in", "answers", "--jobs=2", "--", "-pattern"],
        "verify": ["verify", "1.mdb", "--jobs", "1"],
        "import": ["import", "1.mdb", "postgresql://owner@host/db", "--replace", "--all-tables", "--schema", "s"],
        "put": ["put", "q.sqlite", "--answer", "7", "--task-of", "2", "page.htm", "--field", "HtmlContCmpr"],
        "rekey": ["rekey", "q.sqlite", "--force", "--update-settings"],
        "index": ["index", "q.sqlite", "--quiet"],
        "help": ["export", "--help"],
        "help_all": ["--help-all"],
        "version": ["--version"],
        "nothing": [],
        "unknown": ["frobnicate", "x"],
        "password_option": ["export", "q.sqlite", "out", "--password=Qa-Viewer-12"],
        "prefix_option": ["verify", "q.sqlite", "--content-key-prefix", "Q7f3pLm9Xa2Rt8Wc4Vb6Nz1Hy5Ks0Jd!"],
        "secret_after_dashes": ["search", "q.sqlite", "--", "--key"],
        "jobs_zero": ["export", "q.sqlite", "out", "-j0"],
        "jobs_text": ["verify", "q.sqlite", "--jobs", "many"],
        "put_both_rows": ["put", "q.sqlite", "--task", "1", "--answer", "2", "-"],
        "missing_db": ["index"],
        "extra": ["info", "a", "b", "c"],
    }.items():
        write("qel_args", name, "\0".join(words))


if __name__ == "__main__":
    base64_seeds()
    text_seeds()
    mode_seeds()
    recipe_seeds()
    jet_header_seeds()
    long_value_seeds()
    sqlite_seeds()
    text_rule_seeds()
    page_encoding_seeds()
    terminal_text_seeds()
    filter_seeds()
    settings_seeds()
    uri_seeds()
    qel_args_seeds()
    sys.exit(0)
