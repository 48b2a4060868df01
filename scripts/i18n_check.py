#!/usr/bin/env python3
"""Checks that assets/i18n.json translates every text the program shows.

Scans the C++ sources under app/, core/, weblink/ and tools/ for literal texts passed to t("...")
or marked with tr_noop("..."), and fails when any language of the catalogue other
than English lacks one of them (or has it empty). Prints what is missing.
Every translation in the catalogue must also keep the placeholders of its
English key ({name}, {n}, %1, ...), each as often as the key has it: the code
fills them in, and a lost or misspelt one shows the user a raw or missing value.

  i18n_check.py [--root DIR] [--catalogue FILE] [--sources DIR ...] [--skeleton]
  i18n_check.py --merge FILE [--catalogue FILE]

--skeleton prints the missing entries as JSON, ready to be translated.
--merge adds the translations of FILE (the same shape as the catalogue) to the
catalogue, replacing entries it already has, and writes the catalogue back.
"""

import argparse
import collections
import json
import os
import re
import sys

LANGUAGES = ["hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as",
             "ne", "sa", "mai", "kok", "doi"]
MARKERS = {"t", "tr_noop"}
SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp")
STRING_PREFIXES = ("u8", "u", "U", "L", "")

# {name}-style fields filled in by the code, and Qt's %1 .. %99.
PLACEHOLDER = re.compile(r"\{[A-Za-z_][A-Za-z0-9_]*\}|%[1-9][0-9]?")

SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", "'": "'",
                  '"': '"', "?": "?", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def decode_escapes(body):
    """The text of a C++ string literal body written in UTF-8 source."""
    out = bytearray()
    i = 0
    raw = body.encode("utf-8")
    while i < len(raw):
        c = raw[i:i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        e = chr(raw[i + 1])
        if e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(raw[i + 2:i + 2 + n], 16)).encode("utf-8")
            i += 2 + n
        elif e == "x":
            j = i + 2
            while j < len(raw) and chr(raw[j]) in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(raw[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < len(raw) and j < i + 4 and chr(raw[j]) in "01234567":
                j += 1
            out.append(int(raw[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out += SIMPLE_ESCAPES.get(e, e).encode("utf-8")
            i += 2
    return out.decode("utf-8", errors="replace")


def tokenize(src):
    """Identifiers, string literals and punctuation; comments and chars dropped."""
    tokens = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if c.isspace():
            i += 1
        elif src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (src[j].isalnum() or src[j] == "_"):
                j += 1
            word = src[i:j]
            if j < n and src[j] == '"' and word in STRING_PREFIXES:
                i = j  # an encoding prefix: the literal follows
                continue
            if j < n and src[j] == '"' and word.endswith("R") and word[:-1] in STRING_PREFIXES:
                k = src.find("(", j)
                delim = ")" + src[j + 1:k] + '"'
                end = src.find(delim, k)
                tokens.append(("str", src[k + 1:end]))
                i = end + len(delim)
                continue
            tokens.append(("id", word))
            i = j
        elif c == '"':
            j = i + 1
            while j < n and src[j] != '"':
                j += 2 if src[j] == "\\" else 1
            tokens.append(("str", decode_escapes(src[i + 1:j])))
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and src[j] != "'":
                j += 2 if src[j] == "\\" else 1
            i = j + 1
        else:
            tokens.append(("punct", c))
            i += 1
    return tokens


def texts_in(src):
    """Literal texts passed whole to a marker: t("a") or t("a" "b"), not t("a" + x)."""
    found = []
    tokens = tokenize(src)
    for k, (kind, value) in enumerate(tokens):
        if kind != "id" or value not in MARKERS:
            continue
        if k > 0 and tokens[k - 1] == ("punct", "."):
            continue
        if k + 1 >= len(tokens) or tokens[k + 1] != ("punct", "("):
            continue
        j = k + 2
        parts = []
        while j < len(tokens) and tokens[j][0] == "str":
            parts.append(tokens[j][1])
            j += 1
        if parts and j < len(tokens) and tokens[j] == ("punct", ")"):
            found.append("".join(parts))
    return found


def collect(source_dirs):
    texts = {}
    for base in source_dirs:
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    for text in texts_in(f.read()):
                        texts.setdefault(text, path)
    return texts


def placeholders(text):
    return collections.Counter(PLACEHOLDER.findall(text))


def placeholder_faults(catalogue):
    """(lang, key, translation) for every translation whose placeholders differ from its key's."""
    faults = []
    for lang in sorted(catalogue):
        entries = catalogue[lang]
        for key, value in entries.items():
            if isinstance(value, str) and value and placeholders(key) != placeholders(value):
                faults.append((lang, key, value))
    return faults


def describe(counter):
    return ", ".join(sorted(counter.elements())) or "none"


def merge(catalogue, catalogue_path, extra_path):
    with open(extra_path, encoding="utf-8") as f:
        extra = json.load(f)
    added = 0
    for lang, entries in extra.items():
        if lang not in LANGUAGES:
            print(f"{extra_path}: {lang} is not a language of the catalogue", file=sys.stderr)
            return 2
    # Nothing is merged when any new translation would lose a placeholder.
    faults = placeholder_faults(extra)
    if faults:
        for lang, key, value in faults:
            print(f"{extra_path}: {lang}: {json.dumps(value, ensure_ascii=False)} has placeholders "
                  f"{describe(placeholders(value))}, its key {json.dumps(key, ensure_ascii=False)} has "
                  f"{describe(placeholders(key))}", file=sys.stderr)
        return 1
    for lang, entries in extra.items():
        target = catalogue.setdefault(lang, {})
        for key, value in entries.items():
            if isinstance(value, str) and value:
                added += key not in target
                target[key] = value
    with open(catalogue_path, "w", encoding="utf-8") as f:
        json.dump(catalogue, f, ensure_ascii=False, indent=2)
        f.write("\n")
    print(f"{added} translations added")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--catalogue")
    parser.add_argument("--sources", nargs="*")
    parser.add_argument("--skeleton", action="store_true")
    parser.add_argument("--merge")
    args = parser.parse_args(argv)

    catalogue_path = args.catalogue or os.path.join(args.root, "assets", "i18n.json")
    sources = args.sources or [os.path.join(args.root, d) for d in ("app", "core", "weblink", "tools")]
    try:
        with open(catalogue_path, encoding="utf-8") as f:
            catalogue = json.load(f)
    except (OSError, ValueError) as e:
        print(f"cannot read the catalogue {catalogue_path}: {e}", file=sys.stderr)
        return 2
    if not isinstance(catalogue, dict) or not all(isinstance(v, dict) for v in catalogue.values()):
        print(f"{catalogue_path}: expected an object of objects, one per language", file=sys.stderr)
        return 2

    if args.merge:
        return merge(catalogue, catalogue_path, args.merge)

    texts = collect(sources)
    missing = {}
    for lang in LANGUAGES:
        entries = catalogue.get(lang, {})
        for text in texts:
            value = entries.get(text)
            if not isinstance(value, str) or not value:
                missing.setdefault(lang, []).append(text)

    if args.skeleton:
        print(json.dumps({lang: {t: "" for t in items} for lang, items in missing.items()},
                         ensure_ascii=False, indent=2))
        return 1 if missing else 0

    faults = placeholder_faults(catalogue)
    for lang, key, value in faults:
        print(f"{lang}: {json.dumps(key, ensure_ascii=False)} is translated as "
              f"{json.dumps(value, ensure_ascii=False)}: placeholders {describe(placeholders(value))} "
              f"instead of {describe(placeholders(key))}")
    if missing:
        for lang in LANGUAGES:
            for text in missing.get(lang, []):
                print(f"{lang}: missing {json.dumps(text, ensure_ascii=False)} (used in {texts[text]})")
        count = sum(len(v) for v in missing.values())
        print(f"{count} translations missing for {len(texts)} texts", file=sys.stderr)
    if faults:
        print(f"{len(faults)} translations with wrong placeholders", file=sys.stderr)
    if not missing and not faults:
        print(f"{len(texts)} texts translated in {len(LANGUAGES)} languages")
    return 1 if missing or faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
