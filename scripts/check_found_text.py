#!/usr/bin/env python3
"""Checks what `periscans-cli search --text --context` prints against the article files themselves.

    scripts/check_found_text.py [--cli PATH] [--manifest FILE] DIR [PHRASE ...]

For each phrase (default: a handful of Latin and Cyrillic ones) and each combination of
--whole-word and --match-case, runs the search with and without --context and checks that:

- without "hits" the two outputs are the same (--context only adds);
- every issue has one "hits" entry per slot of "found", in the same order;
- every found article has one to three snippets;
- each snippet's "match" is the phrase under the search's options (white space as one space; case
  folded unless --match-case), and with --whole-word the characters shown on either side of it
  separate words (a byte below 0x30 in Windows-1251, or the snippet's edge);
- each snippet is taken from that article's text (for the slot of the end mark, which `catalogue`
  does not list, from one of the issue folder's pages), the snippets in file order: the snippet's
  characters, white space left out, stand in the file's text with tags cut out, character
  references decoded and white space left out.

The article file of a slot is found through the manifest of scripts/gen_collection.py (--manifest)
or else by `periscans-cli open-target`. Exits 1 and lists the faults when any check fails.
"""

from __future__ import annotations

import argparse
import html
import json
import os
import re
import subprocess
import sys
import tempfile
from typing import Dict, List, Optional, Tuple

DEFAULT_PHRASES = ["linux", "Linux", "sources.list", "модем", "Модем", "сеть", "программа", "windows", "zyxel omni"]
TAG = re.compile(r"<[^>]*>", re.S)
SPACE = re.compile(r"[\s\u00a0\u00ad]+")


def run(cli: str, args: List[str]) -> dict:
    out = subprocess.run([cli] + args, check=True, capture_output=True).stdout
    return json.loads(out)


def squeeze(text: str) -> str:
    return SPACE.sub("", text)


def word_char(c: str) -> bool:
    try:
        return c.encode("cp1251")[0] >= 0x30
    except UnicodeEncodeError:
        return True


class Articles:
    """The text of each found article's file, by issue index and slot."""

    def __init__(self, cli: str, folder: str, manifest: Optional[str]):
        self.cli, self.folder = cli, folder
        cat = run(cli, ["catalogue", folder])
        self.issues = cat["issues"]
        self.paths: Dict[str, Dict[str, str]] = {}
        if manifest:
            for issue in json.load(open(manifest, encoding="utf-8")):
                self.paths[issue["folder"].lower()] = {
                    a["link"]: os.path.join(folder, issue["folder"], a["path"]) for a in issue["articles"]
                }
        self.texts: Dict[Tuple[int, int], str] = {}

    def path(self, index: int, slot: int) -> str:
        issue = self.issues[index]
        link = issue["articles"][slot]["link"]
        known = self.paths.get(issue["folder"].lower())
        if known is not None and link in known:
            return known[link]
        out = subprocess.run([self.cli, "open-target", self.folder, str(index), link], check=True,
                             capture_output=True, text=True).stdout
        target = out.strip()
        if not os.path.exists(target) and "#" in target:
            target = target[: target.rindex("#")]  # the fragment of a link to a part of the page
        return target

    def read(self, path: str) -> str:
        with open(path, "rb") as f:
            raw = f.read().decode("cp1251", errors="replace")
        return squeeze(html.unescape(TAG.sub("", raw)))

    def text(self, index: int, slot: int) -> str:
        """The article's text; for the slot of the end mark, which `catalogue` does not list, the
        texts of every page of the issue folder, one after the other."""
        key = (index, slot)
        if key not in self.texts:
            if slot < len(self.issues[index]["articles"]):
                self.texts[key] = self.read(self.path(index, slot))
            else:
                name = self.issues[index]["folder"].lower()
                folder = next(os.path.join(self.folder, e) for e in os.listdir(self.folder) if e.lower() == name)
                pages = [os.path.join(d, f) for d, _, files in os.walk(folder) for f in sorted(files)
                         if f.lower().endswith((".htm", ".html"))]
                self.texts[key] = "\0".join(self.read(p) for p in pages)
        return self.texts[key]


def check(articles: Articles, folder: str, phrase: str, options: List[str]) -> Tuple[List[str], int, int]:
    faults: List[str] = []
    plain = run(articles.cli, ["search", "--text"] + options + [folder, phrase])
    context = run(articles.cli, ["search", "--text", "--context"] + options + [folder, phrase])
    stripped = {"phrase": context["phrase"],
                "issues": [{k: v for k, v in i.items() if k != "hits"} for i in context["issues"]]}
    if stripped != plain:
        faults.append("--context changes the issues or slots found")
    match_case = "--match-case" in options
    whole_word = "--whole-word" in options
    wanted = " ".join(phrase.split())
    if not match_case:
        wanted = wanted.lower()
    found = snippets = 0
    for issue in context["issues"]:
        where = "issue %d" % issue["index"]
        hits = issue.get("hits")
        if hits is None or [h["slot"] for h in hits] != issue["found"]:
            faults.append("%s: hits %s for found %s" % (where, hits and [h["slot"] for h in hits], issue["found"]))
            continue
        for hit in hits:
            found += 1
            at = "%s slot %d" % (where, hit["slot"])
            count = len(hit["snippets"])
            if not 1 <= count <= 3:
                faults.append("%s: %d snippets" % (at, count))
            text = articles.text(issue["index"], hit["slot"])
            last = -1  # where the previous snippet's match stands in the text
            for s in hit["snippets"]:
                snippets += 1
                shown = " ".join(s["match"].split())
                if (shown if match_case else shown.lower()) != wanted:
                    faults.append("%s: match %r" % (at, s["match"]))
                if whole_word and ((s["before"] and word_char(s["before"][-1])) or
                                   (s["after"] and word_char(s["after"][0]))):
                    faults.append("%s: not a whole word: %r" % (at, s))
                lead = len(squeeze(s["before"]))
                whole = squeeze(s["before"] + s["match"] + s["after"])
                start = text.find(whole, max(0, last + 1 - lead))
                if start < 0:
                    faults.append("%s: not in the article's text after the snippet before it: %r" % (at, s))
                else:
                    last = start + lead
    return faults, found, snippets


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("phrases", nargs="*")
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "src", "cli",
                                                       "periscans-cli"))
    parser.add_argument("--manifest")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as home:
        # The default journal types, nothing of the user's settings.
        os.environ["PERISCANS_REGISTRY"] = os.path.join(home, "registry.reg")
        articles = Articles(args.cli, args.dir, args.manifest)
        failed = False
        for phrase in args.phrases or DEFAULT_PHRASES:
            for options in ([], ["--whole-word"], ["--match-case"], ["--whole-word", "--match-case"]):
                faults, found, snippets = check(articles, args.dir, phrase, options)
                print("%-14s %-26s articles %6d snippets %6d faults %d"
                      % (phrase, " ".join(options) or "-", found, snippets, len(faults)))
                for f in faults[:10]:
                    print("    " + f)
                failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
