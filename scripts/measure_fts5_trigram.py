#!/usr/bin/env python3
"""Measures SQLite's FTS5 trigram tokenizer as a store for the text index, for comparison with the
program's own signatures (build/bench/text_index_bench).

    scripts/measure_fts5_trigram.py [--files N] DIR

DIR is a generated collection (scripts/gen_collection.py --articles --article-kb KB DIR). The
first N article files (default 600) are read, their tags cut out with a regular expression (close
to, not exactly, what the search matches) and lower-cased; then each is stored in an FTS5 table
with the trigram tokenizer, once with positions (detail=full) and once without (detail=none).
Prints the build speed over the article bytes, the database's size against them, and the time
of a rare and a common phrase query (detail=none cannot match phrases: it says so).
"""

import argparse
import glob
import os
import re
import sqlite3
import tempfile
import time


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=600)
    parser.add_argument("dir")
    args = parser.parse_args()
    names = ("left.htm", "materials.htm", "menu.html")
    files = sorted(f for f in glob.glob(os.path.join(args.dir, "**", "*.htm*"), recursive=True)
                   if os.path.basename(f) not in names)[: args.files]
    texts = []
    raw = 0
    for f in files:
        with open(f, "rb") as fh:
            b = fh.read()
        raw += len(b)
        texts.append(re.sub(r"<[^>]*>", "", b.decode("cp1251", errors="replace")).lower())
    print("files", len(files), "article MB", round(raw / 1e6, 1))
    with tempfile.TemporaryDirectory() as tmp:
        for detail in ("full", "none"):
            db = os.path.join(tmp, "fts_%s.db" % detail)
            c = sqlite3.connect(db)
            c.execute("pragma journal_mode=off")
            c.execute("pragma synchronous=off")
            c.execute("create virtual table t using fts5(body, tokenize='trigram', detail=%s, content='')" % detail)
            t0 = time.time()
            with c:
                for i, t in enumerate(texts):
                    c.execute("insert into t(rowid, body) values(?, ?)", (i, t))
            c.execute("insert into t(t) values('optimize')")
            c.commit()
            dt = time.time() - t0
            c.close()
            size = os.path.getsize(db)
            print("detail=%s: build %.1f MB/s, size %.1f%% of the article bytes"
                  % (detail, raw / 1e6 / dt, 100.0 * size / raw))
            c = sqlite3.connect(db)
            for q in ("zyxel omni", "windows"):
                t0 = time.time()
                try:
                    n = len(c.execute("select rowid from t where t match ?", ('"%s"' % q,)).fetchall())
                    print("  %r: %d files, %.1f ms" % (q, n, (time.time() - t0) * 1000))
                except sqlite3.OperationalError as e:
                    print("  %r: %s" % (q, e))
            c.close()


if __name__ == "__main__":
    main()
