#!/usr/bin/env python3
"""Generates a large journal collection for benchmarks and tests.

    scripts/gen_collection.py [--issues N] [--seed S] [--articles [--article-kb KB]] [--manifest FILE] DIR

DIR receives N issue folders of the default journal types (izone, gold, release, release-gold,
ZuvavUziz), each with a Windows-1251 table-of-contents page of 100 article lines in the layout its
journal uses:

    izone<n>, gold<n>, release<n> (n >= 24 in byte order)   <folder>/frame/left.htm
    release<n> (before "release24" in byte order), release-gold<n>   <folder>/pages/materials.htm
    ZuvavUziz<n>                                            <folder>/mainbody/menu.html

The pages mix what real contents pages hold: section headings in table rows, list items whose link
and title span two lines, summaries, named anchors, character references, a "back" link, a
Copyright footer (after which nothing is read) and lines that open no block.

Article files are not written unless --articles is given; --article-kb makes them pages of about
KB kilobytes of HTML (text with inline tags, links, images, tags spanning two lines). Every generated issue is described by an
`Issue` record (folder, contents page, and for each article its title, the link written in the
contents page and the article file's path inside the issue folder), so that other tools can add
article bodies: call `generate()` and then `write_article_files()` with their own `make_body`.
--manifest writes the same records as JSON.
"""

from __future__ import annotations

import argparse
import json
import os
import random
from dataclasses import asdict, dataclass, field
from typing import Callable, List, Optional

ENCODING = "cp1251"
ARTICLES_PER_ISSUE = 100

WORDS = (
    "интернет сеть провайдер браузер почта сервер модем компьютер программа файл архив вирус защита "
    "пароль игра графика звук видео диск память процессор монитор клавиатура мышь принтер сканер "
    "драйвер система windows linux почтовый клиент поиск сайт страница форум чат новости обзор тест "
    "советы секреты ошибки настройка установка обновление безопасность скорость цена выбор рынок "
    "разработчик пользователь читатель редакция письма ответы вопросы история будущее технологии"
).split()

SECTIONS = ("Новости", "Софт", "Железо", "Интернет", "Игры", "Безопасность", "Практикум", "Письма читателей")


@dataclass
class Article:
    title: str  # as shown (Unicode); the page holds it in Windows-1251
    link: str  # the href written in the contents page
    path: str  # the article file inside the issue folder, "/"-separated


@dataclass
class Issue:
    folder: str
    journal: str
    contents: str  # the contents page inside the issue folder, "/"-separated
    articles: List[Article] = field(default_factory=list)


def contents_layout(folder: str) -> str:
    """The contents page a folder name gets with the default journal types (last matching row,
    except names from "release-gold" up to "release24" in byte order, which keep row 0's)."""
    name = folder.lower().encode()
    if b"release-gold" <= name < b"release24" and b"release" in name:
        return "pages/materials.htm"
    if b"zuvavuziz" in name:
        return "mainbody/menu.html"
    if b"izone" in name or b"gold" in name or b"release" in name:
        return "frame/left.htm"
    raise ValueError("not a journal folder: " + folder)


def folder_names(count: int) -> List[str]:
    """`count` distinct issue folder names spread over the journals."""
    stems = ("izone", "gold", "release", "release-gold", "ZuvavUziz")
    names = []
    for i in range(count):
        names.append("%s%d" % (stems[i % len(stems)], i // len(stems) + 1))
    return names


def _title(rng: random.Random) -> str:
    words = rng.sample(WORDS, rng.randint(3, 8))
    text = " ".join(words)
    text = text[0].upper() + text[1:]
    roll = rng.random()
    if roll < 0.1:
        text = "&quot;" + text + "&quot;"
    elif roll < 0.15:
        text = text.replace(" ", "&nbsp;", 1)
    return text


def _summary(rng: random.Random) -> str:
    return " ".join(rng.sample(WORDS, rng.randint(6, 14))).capitalize() + "."


def _article_paths(issue_folder: str, contents: str, k: int, rng: random.Random):
    """(link as written in the contents page, article path inside the issue folder)."""
    if contents.startswith("mainbody/"):
        name = "page%d.html" % (k + 1)
        return "../" + name, name
    name = "a%d.htm" % (k + 1)
    if rng.random() < 0.05:
        return "main.htm", "frame/main.htm"
    return "../art/" + name, "art/" + name


def contents_page(issue: Issue, rng: random.Random) -> str:
    """The contents page of an issue as Unicode text with CR LF line ends."""
    lines = [
        '<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">',
        "<title>Содержание номера</title>",
        '<link rel="stylesheet" href="../style.css" type="text/css"></head>',
        '<body bgcolor="#FFFFFF" leftmargin="4" topmargin="4">',
        '<a name="top"></a>',
        '<p class="logo"><img src="../img/logo.gif" width="120" height="40" alt=""></p>',
        '<table width="100%" border="0" cellspacing="0" cellpadding="2">',
    ]
    per_section = 12
    for k, art in enumerate(issue.articles):
        if k % per_section == 0:
            section = SECTIONS[(k // per_section) % len(SECTIONS)]
            lines.append('<tr><td class="head" bgcolor="#E0E0F0"><b>%s</b></td></tr>' % section)
            lines.append("<ul>")
        shown = art.title
        if k % 3 == 0:
            # Link and title on separate lines, the summary on a third: one block of three lines.
            lines.append('<li><a href="%s" target="main" class="art">' % art.link)
            lines.append('<b>%s</b></a>' % shown)
            lines.append("<br><small>%s</small></li>" % _summary(rng))
        else:
            lines.append(
                '<li><a href="%s" target="main" class="art"><b>%s</b></a><br><small>%s</small></li>'
                % (art.link, shown, _summary(rng))
            )
        if k % per_section == per_section - 1:
            lines.append("</ul>")
            lines.append('<p align="right"><font size="1">&nbsp;</font></p>')
    lines.append("</ul>")
    lines.append("</table>")
    lines.append('<p><a href="../index.htm">Назад</a></p>')
    lines.append('<table><tr><td>Copyright &copy; 2003 Редакция журнала. Все права защищены.</td></tr>')
    lines.append('<tr><td><a href="http://www.example.ru/">www.example.ru</a></td></tr></table>')
    lines.append("</body></html>")
    return "\r\n".join(lines) + "\r\n"


def generate(root: str, count: int, seed: int = 1) -> List[Issue]:
    """Writes `count` issues with their contents pages below `root`; returns their records."""
    rng = random.Random(seed)
    os.makedirs(root, exist_ok=True)
    issues = []
    for folder in folder_names(count):
        contents = contents_layout(folder)
        issue = Issue(folder=folder, journal=folder.rstrip("0123456789"), contents=contents)
        for k in range(ARTICLES_PER_ISSUE):
            link, path = _article_paths(folder, contents, k, rng)
            issue.articles.append(Article(title=_title(rng), link=link, path=path))
        page = os.path.join(root, folder, contents)
        os.makedirs(os.path.dirname(page), exist_ok=True)
        with open(page, "wb") as f:
            f.write(contents_page(issue, rng).encode(ENCODING, errors="replace"))
        with open(os.path.join(root, folder, "index.htm"), "wb") as f:
            f.write(("<html><body><h1>%s</h1></body></html>\r\n" % folder).encode(ENCODING))
        issues.append(issue)
    return issues


def default_article_body(issue: Issue, article: Article) -> str:
    return "<html><body><h1>%s</h1><p>%s</p></body></html>\r\n" % (article.title, issue.folder)


def write_article_files(
    root: str, issues: List[Issue], make_body: Optional[Callable[[Issue, Article], str]] = None
) -> None:
    """Writes every article file of `issues` (Windows-1251) with the text `make_body` gives."""
    make_body = make_body or default_article_body
    for issue in issues:
        for article in issue.articles:
            path = os.path.join(root, issue.folder, article.path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(make_body(issue, article).encode(ENCODING, errors="replace"))


# Article bodies of realistic size for the full-text search benchmark (--article-kb). Besides the
# words above, "Windows" stands in nearly every article, "Pentium 4" in about one in five and
# RARE_PHRASE in about one in a hundred.
RARE_PHRASE = "ZyXEL Omni"


def _paragraph_pool(rng: random.Random, size: int = 600) -> List[str]:
    """HTML lines of the kinds article pages hold: text with inline tags, links, images whose text
    is only in attributes, tags spanning two lines, bare text lines."""

    def sentence(lo: int, hi: int) -> str:
        words = [rng.choice(WORDS) for _ in range(rng.randint(lo, hi))]
        if rng.random() < 0.3:
            words[0] = words[0].capitalize()
        if rng.random() < 0.1:
            words[rng.randrange(len(words))] = "Windows"
        return " ".join(words)

    pool = []
    for n in range(size):
        kind = n % 6
        if kind in (0, 1):
            pool.append(
                '<p class="text">%s <b>%s</b> %s, <a href="../art/a%d.htm">%s</a>.</p>'
                % (sentence(8, 20), sentence(1, 2), sentence(6, 16), rng.randint(1, 100), sentence(1, 3))
            )
        elif kind == 2:
            pool.append("<p>%s. %s.</p>" % (sentence(10, 25), sentence(5, 15)))
        elif kind == 3:
            pool.append('<table width="100%%" border="0"\r\n cellpadding="2"><tr><td>%s</td></tr></table>'
                        % sentence(4, 12))
        elif kind == 4:
            pool.append('<img src="../img/p%d.gif" alt="%s" width="200" height="150"><br>%s'
                        % (rng.randint(1, 50), sentence(2, 5), sentence(3, 9)))
        else:
            pool.append(sentence(8, 18) + ",")
    pool[size // 2] = "<p>%s <i>Pentium 4</i> %s</p>" % (sentence(6, 12), sentence(6, 12))
    return pool


def html_article_body(kb: int, seed: int = 1) -> Callable[[Issue, Article], str]:
    """A make_body for write_article_files giving pages of about `kb` KB (CR LF line ends)."""
    rng = random.Random(seed * 7919 + kb)
    pool = _paragraph_pool(rng)
    target = kb * 1024

    def body(issue: Issue, article: Article) -> str:
        head = (
            '<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">\r\n'
            "<title>%s</title></head>\r\n<body bgcolor=\"#FFFFFF\">\r\n<h1>%s</h1>\r\n"
            % (article.title, article.title)
        )
        parts = [head]
        size = len(head)
        while size < target:
            line = rng.choice(pool)
            parts.append(line)
            size += len(line) + 2
        if rng.random() < 0.01:
            parts.insert(rng.randrange(1, len(parts)), "<p>%s %s</p>" % (RARE_PHRASE, issue.folder))
        parts.append("</body></html>")
        return "\r\n".join(parts) + "\r\n"

    return body


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("--issues", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--articles", action="store_true", help="also write the article files")
    parser.add_argument(
        "--article-kb", type=int, default=0, help="with --articles: pages of about this many KB of HTML"
    )
    parser.add_argument("--manifest", help="write the issue records as JSON to this file")
    args = parser.parse_args()
    issues = generate(args.dir, args.issues, args.seed)
    if args.articles:
        body = html_article_body(args.article_kb, args.seed) if args.article_kb > 0 else None
        write_article_files(args.dir, issues, body)
    if args.manifest:
        with open(args.manifest, "w", encoding="utf-8") as f:
            json.dump([asdict(i) for i in issues], f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
