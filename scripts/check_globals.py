#!/usr/bin/env python3
"""Finds mutable state that outlives a call in the sources: variables at namespace scope, static
data members and function-local statics that are neither const nor constexpr. Each one is a seam
reached through a global; they are to be passed in instead.

    scripts/check_globals.py [--allowed FILE] [SRC_DIR]

Prints one line per finding not in the allowed list (`src/songs/vddata.cpp:33: GMediaDir`) and
their count, and exits 1 when there is any. The allowed list (scripts/globals_allowed.txt unless
--allowed names another; "-" for none) holds the ones still in the tree as "path:name" lines,
each to be deleted once its global is gone; lines that no longer match are reported as stale.
The reading is lexical: comments and literals are blanked, then braces tell namespaces, classes,
functions and initialisers apart.
"""

import os
import re
import sys

WORD = re.compile(r"[A-Za-z_]\w*")
SKIP_STARTS = ("using", "typedef", "template", "friend", "class", "struct", "union", "enum",
               "namespace", "static_assert", "return", "extern", "public", "private", "protected")


def blank(text):
    """The text with comments, string and character literals and preprocessor lines made blanks
    (line breaks kept, so line numbers stay)."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A preprocessor line, continued by backslashes.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared_name(statement):
    """The variable a declaration statement names, or None when it declares none (a function, a
    type, an alias ...)."""
    text = " ".join(statement.split())
    if not text or text.startswith(SKIP_STARTS) or text.startswith("[["):
        return None
    head = re.split(r"=|\{", text, maxsplit=1)[0]
    if "(" in head or "operator" in head:
        return None  # a function (or a variable initialised with parentheses, rare here)
    words = WORD.findall(head)
    if any(w in ("const", "constexpr", "constinit") for w in words[:-1]) and "constinit" not in words:
        return None
    if len(words) < 2:
        return None
    name = re.sub(r"\[.*$", "", head).strip()
    name = WORD.findall(name)
    return name[-1] if name else None


def findings(path, text):
    """(line, name) of every mutable global in one file."""
    src = blank(text)
    found = []
    # Block kinds on the stack: "ns" (namespace or extern "C"), "class", "code" (a function or
    # lambda body), "init" (an initialiser or enum's braces).
    stack = []
    start = 0  # where the statement being read began
    i = 0
    while i < len(src):
        c = src[i]
        if c not in "{};":
            i += 1
            continue
        statement = src[start:i]
        words = statement.split()
        inside = stack[-1] if stack else "ns"
        if c == "{":
            if re.search(r"\bnamespace\b", statement) or re.search(r'\bextern\s*""', statement):
                kind = "ns"
            elif inside == "init":
                kind = "init"
            elif inside == "code":
                # A block of code (a function's, a lambda's, a statement's) or a braced initialiser.
                code = re.search(r"\)\s*(const|noexcept|mutable|->[^{]*)?\s*$", statement) or re.search(
                    r"\b(if|for|while|switch|do|else|try|catch)\b", statement) or re.search(
                    r"\]\s*$", statement) or not statement.strip()
                kind = "code" if code else "init"
            elif re.search(r"\benum\b", statement) or re.search(r"=\s*$", statement):
                kind = "init"
            elif re.search(r"\b(class|struct|union)\b", statement) and "(" not in statement:
                kind = "class"
            elif inside in ("ns", "class") and "(" not in statement and statement.strip():
                kind = "init"  # a variable's braced initialiser: "std::atomic<int> Count{0}"
            else:
                kind = "code"
            if kind == "init":
                # A braced initialiser: the statement goes on after it.
                stack.append(kind)
                i += 1
                continue
            stack.append(kind)
            start = i + 1
        elif c == "}":
            kind = stack.pop() if stack else "ns"
            if kind == "init":
                i += 1
                continue  # the statement it belongs to ends at its ";"
            start = i + 1
        else:  # ";"
            if inside == "init":
                i += 1
                continue
            line = src.count("\n", 0, start + len(statement) - len(statement.lstrip())) + 1
            is_static = bool(words) and words[0] in ("static", "thread_local") or \
                (len(words) > 1 and words[0] == "inline" and words[1] == "static")
            if inside == "ns" and words and words[0] not in ("static_assert",):
                stripped = re.sub(r"^\s*(inline|static|thread_local)\s+", "", statement)
                stripped = re.sub(r"^\s*(inline|static|thread_local)\s+", "", stripped)
                name = declared_name(stripped)
                if name:
                    found.append((line, name))
            elif inside in ("class", "code") and is_static:
                stripped = re.sub(r"^\s*(inline\s+)?(static|thread_local)\s+(thread_local\s+)?", "", statement)
                name = declared_name(stripped)
                if name:
                    found.append((line, name))
            start = i + 1
        i += 1
    return found


def main(argv):
    allowed_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "globals_allowed.txt")
    args = list(argv)
    if args[:1] == ["--allowed"]:
        if len(args) < 2:
            print("usage: check_globals.py [--allowed FILE] [SRC_DIR]", file=sys.stderr)
            return 2
        allowed_file = args[1]
        args = args[2:]
    if len(args) > 1 or (args and args[0].startswith("-")):
        print("usage: check_globals.py [--allowed FILE] [SRC_DIR]", file=sys.stderr)
        return 2
    src = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    src = os.path.normpath(src)
    if not os.path.isdir(src):
        print(f"check_globals: no such folder: {src}", file=sys.stderr)
        return 2
    shown = os.path.basename(os.path.abspath(src))
    allowed = set()
    if allowed_file != "-":
        with open(allowed_file, encoding="utf-8") as f:
            allowed = {line.strip() for line in f if line.strip() and not line.startswith("#")}

    new, seen = [], set()
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = shown + "/" + os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for line, var in findings(path, text):
                key = f"{rel}:{var}"
                seen.add(key)
                if key not in allowed:
                    new.append(f"{rel}:{line}: {var}")
    for entry in new:
        print(entry)
    for entry in sorted(allowed - seen):
        print(f"stale in the allowed list (delete the line): {entry}")
    print(f"mutable globals not allowed: {len(new)}")
    return 1 if new else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
