#!/usr/bin/env python3
"""Writes the web page with its words: `web_texts.py TEXTS_DIR LANGUAGES_HPP PAGE OUT`.

The page's title and messages are the "web.*" texts of the game's own language tables
(TEXTS_DIR/<code>.json), so the words live in one place. PAGE holds `__SNACK_LANGUAGES__` (the
codes in the order of the stored choice "language", as kLanguages in LANGUAGES_HPP has them),
`__SNACK_TEXTS__` (code to {id: text}, English where a table lacks an id) and `__SNACK_TITLE__`
(the English title, until the page's script has picked its language). A missing table, id or
placeholder stops it with a message naming the file."""
import html
import json
import re
import sys


def fail(message):
    print(f"web_texts: {message}", file=sys.stderr)
    sys.exit(1)


def languages(header):
    try:
        with open(header, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        fail(f"{header}: {e.strerror}")
    m = re.search(r"kLanguages\s*=\s*\{([^}]*)\}", text)
    codes = re.findall(r'"([a-z]{2,3})"', m.group(1)) if m else []
    if not codes:
        fail(f"{header}: no kLanguages list of language codes")
    return codes


def table(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except OSError as e:
        fail(f"{path}: {e.strerror}")
    except ValueError as e:
        fail(f"{path}: not JSON ({e})")
    texts = data.get("texts") if isinstance(data, dict) else None
    if not isinstance(texts, dict):
        fail(f"{path}: no \"texts\" object")
    page = {k: v for k, v in texts.items() if k.startswith("web.")}
    for k, v in page.items():
        if not isinstance(v, str):
            fail(f"{path}: texts.{k} is not a string")
    return page


def script_json(value):
    # Inside <script>: no "</script>" and no line separators JavaScript would stop at.
    text = json.dumps(value, ensure_ascii=False, sort_keys=True)
    return text.replace("</", "<\\/").replace("\u2028", "\\u2028").replace("\u2029", "\\u2029")


def main(args):
    if len(args) != 4:
        fail("usage: web_texts.py TEXTS_DIR LANGUAGES_HPP PAGE OUT")
    texts_dir, header, page_in, page_out = args
    codes = languages(header)
    if "en" not in codes:
        fail(f"{header}: kLanguages has no \"en\", the page's fallback")
    english = table(f"{texts_dir}/en.json")
    if "web.title" not in english:
        fail(f"{texts_dir}/en.json: no text \"web.title\"")
    tables = {}
    for code in codes:
        own = english if code == "en" else table(f"{texts_dir}/{code}.json")
        tables[code] = {**english, **own}
    try:
        with open(page_in, encoding="utf-8") as f:
            page = f.read()
    except OSError as e:
        fail(f"{page_in}: {e.strerror}")
    fill = {
        "__SNACK_LANGUAGES__": script_json(codes),
        "__SNACK_TEXTS__": script_json(tables),
        "__SNACK_TITLE__": html.escape(english["web.title"]),
    }
    for name, value in fill.items():
        if page.count(name) != 1:
            fail(f"{page_in}: expected {name} once, found it {page.count(name)} times")
        page = page.replace(name, value)
    with open(page_out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main(sys.argv[1:])
