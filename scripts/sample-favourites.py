#!/usr/bin/env python3
"""Writes a small favourites file ("SelFold.dat") for the sample collection.

Usage: sample-favourites.py JOURNALS_DIR OUT_FILE
Links are complete paths into JOURNALS_DIR, as the program stores them.
"""
import os
import struct
import sys

journals = os.path.abspath(sys.argv[1])
sections = [
    ("Интернет", [
        ("     Интернет в каждый дом\r\nПровайдеры снижают цены на выделенные линии.",
         "izone57/art/a1.htm"),
        ("     Как выбрать провайдера", "release12/art/p1.htm"),
    ]),
    ("Почитать позже", [
        ("     Linux для начинающих\r\nУстановка дистрибутива за один вечер.", "release24/art/l1.htm"),
    ]),
]
out = bytearray(struct.pack("<i", len(sections)))
for name, items in sections:
    out += struct.pack("<i", len(items)) + name.encode("cp1251") + b"\r\n"
for _, items in sections:
    for title, link in items:
        out += title.encode("cp1251") + b"\r\n\x00\r\n"
        out += os.path.join(journals, link).encode("utf-8") + b"\r\n"
with open(sys.argv[2], "wb") as f:
    f.write(out)
