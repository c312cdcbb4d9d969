#!/usr/bin/env python3
"""Each key text of the commands is written once in src/: in their key data (the `.key_text`
fields of command_keys/command_keys.h). A string literal anywhere else under src/ that names one
fails, with its file and line: a tooltip, hint, help text or status line asks the key data
instead ("Hide instruments ({})" filled with the key of ToggleBrowser).

A key text counts where it stands as a word of its own in a literal: not run into letters,
digits or a "+" on either side, so "Ctrl+Z" is not found in "Ctrl+Shift+Z", "Esc" not in
"Escape", "Del" not in "Delete". A literal that is one character and nothing else ("M", the
mute button's label) is a label, not a key. Comments and #include lines are not looked at;
adjacent literals ("a" "b") are read as the one text they make.

The computer-key piano's letters are written once too, as `PIANO_LETTERS` in
keyboard/keyboard_layout.cpp: a literal elsewhere that spells four or more of them in their
order, as one word or as single letters with spaces between ("A W S E D F"), fails the same way;
the help asks the layout for them.

Usage: check_key_texts.py [SRC_DIR]
"""
import os
import re
import sys

KEY_DATA = "command_keys/command_keys.h"
PIANO_DATA = "keyboard/keyboard_layout.cpp"
PIANO_RUN = 4  # the fewest letters in the piano's order that count as a copy
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inc")
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def decode(body):
    """The text of a literal's body, its escapes resolved (the bytes read as UTF-8)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode()
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else "\\"
        if e == "x":
            digits = re.match(r"[0-9A-Fa-f]+", body[i + 2:]).group(0)
            out.append(int(digits, 16) & 0xFF)
            i += 2 + len(digits)
        elif e in "01234567":
            digits = re.match(r"[0-7]{1,3}", body[i + 1:]).group(0)
            out.append(int(digits, 8) & 0xFF)
            i += 1 + len(digits)
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(body[i + 2:i + 2 + n], 16)).encode()
            i += 2 + n
        else:
            out += SIMPLE_ESCAPES.get(e, e).encode()
            i += 2
    return out.decode("utf-8", "replace")


def literals(text):
    """(line, text) of every run of adjacent string literals in C++ source."""
    found, run, run_line = [], None, 0
    i, n, line = 0, len(text), 1
    at_line_start = True

    def flush():
        nonlocal run
        if run is not None:
            found.append((run_line, run))
        run = None

    while i < n:
        c = text[i]
        if c == "\n":
            line, i, at_line_start = line + 1, i + 1, True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if at_line_start and c == "#":  # a directive: only #include's path is a string
            end = text.find("\n", i)
            end = n if end < 0 else end
            if re.match(r"#\s*include\b", text[i:end]):
                flush()
                i = end
                continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        if c == '"':
            start = i
            word = re.search(r"[A-Za-z0-9_]*$", text[:i]).group(0)
            if word.endswith("R") and word in ("R", "u8R", "uR", "UR", "LR"):
                delim = re.match(r'"([^(\s]*)\(', text[i:]).group(1)
                close = text.index(")" + delim + '"', i)
                body = text[i + 2 + len(delim):close]
                i = close + len(delim) + 2
                piece = body
            else:
                j = i + 1
                while j < n and text[j] not in '"\n':  # a plain literal ends with its line
                    j += 2 if text[j] == "\\" else 1
                piece = decode(text[i + 1:j])
                i = j + 1 if j < n and text[j] == '"' else j
            if run is None:
                run, run_line = piece, line
            else:
                run += piece
            line += text.count("\n", start, i)
            continue
        if c == "'":
            word = re.search(r"[A-Za-z0-9_]*$", text[:i]).group(0)
            if word and word not in ("u8", "u", "U", "L"):  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == "\\" else 1
            flush()
            i = j + 1 if j < n and text[j] == "'" else j
            continue
        flush()
        i += 1
    flush()
    return found


def key_data_texts(src):
    path = os.path.join(src, KEY_DATA)
    texts = set()
    with open(path, encoding="utf-8") as f:
        source = f.read()
    for m in re.finditer(r'\.key_text\s*=\s*"((?:[^"\\\n]|\\.)*)"', source):
        if m.group(1):
            texts.add(decode(m.group(1)))
    return sorted(texts)


def piano_letters(src):
    path = os.path.join(src, PIANO_DATA)
    with open(path, encoding="utf-8") as f:
        m = re.search(r'\bPIANO_LETTERS\s*=\s*"([A-Z]+)"', f.read())
    return m.group(1) if m else ""


def piano_copies(literal, letters):
    """The runs of capital letters in `literal` that spell PIANO_RUN or more piano letters in order."""
    found = []
    for m in re.finditer(r"(?<![A-Za-z0-9_])[A-Z](?:(?: [A-Z])+|[A-Z]*)(?![A-Za-z0-9_])", literal):
        run = m.group(0).replace(" ", "")
        if len(run) >= PIANO_RUN and run in letters:
            found.append(m.group(0))
    return found


def names(literal, key):
    if len(key) == 1 and literal == key:
        return False
    return re.search(r"(?<![A-Za-z0-9_+])" + re.escape(key) + r"(?![A-Za-z0-9_+])", literal) is not None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src"))

    keys = key_data_texts(src)
    if not keys:
        print(f"no .key_text fields found in {KEY_DATA}: the check reads nothing")
        return 1
    letters = piano_letters(src)
    if len(letters) < PIANO_RUN:
        print(f"no PIANO_LETTERS found in {PIANO_DATA}: the check reads nothing")
        return 1

    faults = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            if rel == KEY_DATA:
                continue
            is_piano_data = rel == PIANO_DATA
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for line, literal in literals(text):
                for key in keys:
                    if names(literal, key):
                        faults.append(f'  {rel}:{line}: "{key}" in "{literal}"')
                if not is_piano_data:
                    for run in piano_copies(literal, letters):
                        faults.append(f'  {rel}:{line}: the piano letters "{run}" in "{literal}"')

    if faults:
        print(f"key texts of the commands written outside {KEY_DATA} (ask it: with_keys),"
              f" or the piano letters outside {PIANO_DATA} (ask it: piano_letters_text):")
        print("\n".join(faults))
        return 1
    print(f"ok: {len(keys)} key texts of the commands, each written only in {KEY_DATA},"
          f" and the piano letters only in {PIANO_DATA}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
