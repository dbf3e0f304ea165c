#!/usr/bin/env python3
"""Checks the unity batches of a build folder: files compiled as one translation unit must not
meet through what one of them declares for itself.

A batch compiles its files one after another in one unit, so what a file declares at namespace
scope (a helper in an anonymous namespace, a static function, a constant, a type), a using-
directive and a macro reach every file after it. Two files with a helper of one name then give a
compile error at best, and at worst a call that picks the other file's overload without a word.
This script reads the batches CMake wrote (build/**/Unity/unity_*.cxx) and reports:
  - a name declared at namespace scope by two files of one batch;
  - a name declared outside named namespaces that meets a namespace's name (as the project's
    headers declare it) through a using-directive of a file after it, or of a file before it;
  - a name of two namespaces that a file sees, one of them through an earlier file's directive;
  - a name a file declares for itself (static, or in an anonymous namespace) that a header of the
    project declares at global scope too;
  - a macro a file defines and does not undefine.
usage: unity-batches.py BUILD_DIR SOURCE_DIR   (exit status 1 when anything is reported)
"""
import glob
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_source(text):
    """The text without comments, string and character literals, and preprocessor lines; the
    macros the file defines and undefines."""
    out = []
    defined, undefined = [], set()
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                if k > 0 and text[k - 1] == "\\":
                    j = k + 1
                    continue
                break
            directive = text[i:k]
            m = re.match(r"#\s*(define|undef)\s+(\w+)", directive)
            if m and m.group(1) == "define":
                defined.append(m.group(2))
            elif m:
                undefined.add(m.group(2))
            out.append("\n" * directive.count("\n"))
            i = k
            continue
        line_start = False
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
        elif text.startswith("//", i):
            k = text.find("\n", i)
            i = n if k < 0 else k
        elif text.startswith("/*", i):
            k = text.find("*/", i + 2)
            i = n if k < 0 else k + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = text[i + 2:k]
            end = text.find(")" + delim + '"', k)
            i = n if end < 0 else end + len(delim) + 2
            out.append(" STR ")
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append(" STR ")
        else:
            out.append(c)
            i += 1
    return "".join(out), [m for m in defined if m not in undefined]


def tokens(text):
    return re.findall(r"[A-Za-z_]\w*|\d[\w.']*|::|->|\S", text)


def is_macro_name(name):
    return name.isupper() or re.fullmatch(r"[A-Z][A-Z0-9_]*", name) is not None


def declared_name(statement):
    """The name a namespace-scope declaration or definition introduces, or None."""
    toks = list(statement)
    if "operator" in toks:
        return None
    while toks and toks[0] == "template":
        depth, j = 0, 1
        while j < len(toks):
            depth += toks[j] == "<"
            depth -= toks[j] == ">"
            j += 1
            if depth == 0:
                break
        toks = toks[j:]
    for j, t in enumerate(toks):
        if t in ("struct", "class", "union", "enum"):
            rest = [x for x in toks[j + 1:] if x not in ("class", "struct")]
            if rest and IDENT.fullmatch(rest[0]) and not any(x == "(" for x in toks[:j]):
                return rest[0]
    paren = angle = 0
    for j, t in enumerate(toks):
        if t == "<":
            angle += 1
        elif t == ">" and angle:
            angle -= 1
        elif angle == 0 and t in ("=", "{", "[", "(", ":") and j > 0:
            if t == ":" and (j + 1 < len(toks) and toks[j + 1] == ":"):
                continue
            name = toks[j - 1]
            if not IDENT.fullmatch(name) or (j > 1 and toks[j - 2] == "::"):
                return None
            if name in ("operator", "const", "noexcept", "override"):
                return None
            return name
    if len(toks) >= 2 and IDENT.fullmatch(toks[-1]) and not (len(toks) > 2 and toks[-2] == "::"):
        return toks[-1]
    return None


def scan(path):
    """Names a file declares at namespace scope, the namespaces whose names it sees unqualified
    (by a using-directive, or opened by it), and the macros it leaves defined."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text, macros = strip_source(f.read())
    toks = tokens(text)
    names, directives, namespaces, aliases, local = {}, [], set(), {}, set()
    stack = []  # the namespaces open, "" for an anonymous one
    statement = []
    i = 0

    def current():
        return "::".join(n for n in stack if n)

    def record(name):
        names[name] = current()
        if "" in stack or (statement and statement[0] == "static"):
            local.add(name)

    def skip_block(start):
        depth, k = 0, start
        while k < len(toks):
            depth += toks[k] == "{"
            depth -= toks[k] == "}"
            k += 1
            if depth == 0:
                break
        return k

    while i < len(toks):
        t = toks[i]
        if t == "}":
            if stack:
                stack.pop()
            statement = []
            i += 1
            continue
        if not statement and is_macro_name(t) and i + 1 < len(toks) and toks[i + 1] == "(":
            depth, k = 0, i + 1
            while k < len(toks):
                depth += toks[k] == "("
                depth -= toks[k] == ")"
                k += 1
                if depth == 0:
                    break
            if k < len(toks) and toks[k] == "{":
                i = skip_block(k)
            elif k < len(toks) and toks[k] == ";":
                i = k + 1
            else:
                i = k
            continue
        if t == "{":
            if statement and (statement[0] in ("namespace", "extern") or statement[:2] == ["inline", "namespace"]):
                opened = statement[statement.index("namespace") + 1:] if "namespace" in statement else []
                if opened:
                    namespaces.add("".join(opened))
                stack.append("".join(opened) if statement[0] != "extern" else "")
                statement = []
                i += 1
                continue
            name = declared_name(statement)
            if name:
                record(name)
            kind_is_function = ")" in statement and "=" not in statement
            i = skip_block(i)
            if kind_is_function and not any(x in statement for x in ("struct", "class", "union", "enum")):
                statement = []
            else:
                statement = ["<body>"]
            continue
        if t == ";":
            if statement[:2] == ["using", "namespace"]:
                directives.append("".join(statement[2:]))
                namespaces.add(directives[-1])
            elif statement and statement[0] == "using" and len(statement) > 2 and statement[2] == "=":
                # One alias of one type, in two files, is one declaration twice.
                aliases[statement[1]] = " ".join(statement[3:])
                record(statement[1])
            elif statement and statement[0] not in ("using", "<body>", "static_assert", "friend", "return", "extern"):
                name = declared_name(statement)
                if name:
                    record(name)
            statement = []
            i += 1
            continue
        statement.append(t)
        i += 1
    return names, (directives, namespaces, aliases, local), macros


def batches(build_dir):
    for unity in sorted(glob.glob(os.path.join(build_dir, "**", "Unity", "unity_*.cxx"), recursive=True)):
        with open(unity, encoding="utf-8") as f:
            files = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
        yield os.path.relpath(unity, build_dir), files


# Customisation points found by argument type: their overloads are meant to stand side by side.
OVERLOADS_BY_DESIGN = {"PrintTo", "qHash", "swap"}


def project_headers(source_dir):
    """The project's headers (outside build folders) by file name."""
    by_name = {}
    for header in glob.glob(os.path.join(source_dir, "**", "*.h"), recursive=True):
        if os.path.relpath(header, source_dir).split(os.sep)[0].startswith("build"):
            continue
        by_name.setdefault(os.path.basename(header), []).append(header)
    return by_name


HEADER_SCANS = {}
ALIASES = {}  # (namespace, name) -> the type an alias names


def header_scan(header):
    if header not in HEADER_SCANS:
        with open(header, encoding="utf-8", errors="replace") as f:
            includes = re.findall(r'^\s*#\s*include\s*[<"]([^">]+)[">]', f.read(), re.M)
        names, (_, _, aliases, _), _ = scan(header)
        declared = {}
        for name, namespace in names.items():
            declared.setdefault(namespace, set()).add(name)
        HEADER_SCANS[header] = (includes, declared, {(names[n], n): t for n, t in aliases.items()})
    return HEADER_SCANS[header]


def included_names(files, headers):
    """The names the project's headers that the files include, directly or not, declare, by
    namespace (a header is found by its file name)."""
    pending, visited, declared = [], set(), {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            pending += re.findall(r'^\s*#\s*include\s*[<"]([^">]+)[">]', f.read(), re.M)
    while pending:
        for header in headers.get(os.path.basename(pending.pop()), []):
            if header in visited:
                continue
            visited.add(header)
            includes, names, aliases = header_scan(header)
            pending += includes
            for namespace, found in names.items():
                declared.setdefault(namespace, set()).update(found)
            ALIASES.update(aliases)
    return declared


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, source_dir = (os.path.abspath(a) for a in sys.argv[1:])
    headers = project_headers(source_dir)
    problems = 0
    checked = 0
    cache = {}
    for unity, files in batches(build_dir):
        checked += 1
        seen = {}
        # Generated sources exist only once built: a folder only configured has none.
        files = [f for f in files if os.path.exists(f) or not f.startswith(build_dir)]
        scanned = [(f, cache.setdefault(f, scan(f))) for f in files]
        declared = included_names(files, headers)
        reaching = {}  # directive -> the first file of the batch that has it
        alias_of = {}
        earlier_root = set()  # names the earlier files of the batch declare outside named namespaces
        for path, (names, (directives, namespaces, aliases, local), macros) in scanned:
            for name, namespace in sorted(names.items()):
                key = (namespace, name)
                if name in OVERLOADS_BY_DESIGN:
                    continue
                if key in seen and not (name in aliases and alias_of.get(key) == aliases[name]):
                    print(f"{unity}: {name} is declared by {seen[key]} and {path}")
                    problems += 1
                elif key not in seen:
                    seen[key] = path
                    if name in aliases:
                        alias_of[key] = aliases[name]
                        ALIASES[key] = aliases[name]
            batch_declared = {}
            for (namespace, name) in seen:
                batch_declared.setdefault(namespace, set()).add(name)
            # A using-directive shows a file the namespace's names, and a name an earlier file
            # declares for itself could meet one of them: through this file's own directive, or
            # through an earlier file's, which also reaches what this file declares itself.
            own = {name for name, namespace in names.items() if namespace == ""}
            for directive, origin in list(reaching.items()) + [(d, None) for d in directives]:
                if origin is not None and directive in namespaces:
                    continue
                earlier = earlier_root if origin is None else earlier_root | own
                met = sorted(earlier & (declared.get(directive, set()) | batch_declared.get(directive, set())))
                for name in met:
                    print(f"{unity}: 'using namespace {directive}' of {origin or path} meets in {path} "
                          f"the {name} of {seen.get(('', name), path)}")
                    problems += 1
            earlier_root |= own
            # Two namespaces this file sees unqualified, one of them only through an earlier file,
            # that declare one name: a call could find both.
            seen_by = {}
            for directive in set(reaching) | set(directives) | namespaces:
                for name in declared.get(directive, set()) | batch_declared.get(directive, set()):
                    seen_by.setdefault(name, set()).add(directive)
            for name, where in sorted(seen_by.items()):
                one_type = {ALIASES.get((w, name)) for w in where}
                if len(one_type) == 1 and None not in one_type:
                    continue  # aliases of one type
                if len(where) > 1 and where - namespaces and name not in OVERLOADS_BY_DESIGN:
                    print(f"{unity}: {path} sees {name} of {' and '.join(sorted(where))}, "
                          f"{' and '.join(sorted(where - namespaces))} by an earlier file's using-directive")
                    problems += 1
            # A name of its own that a header declares at global scope too: the files after it
            # that include the header meet both.
            if path != scanned[-1][0]:
                for name in sorted((local & declared.get("", set())) - OVERLOADS_BY_DESIGN):
                    print(f"{unity}: {name} of {path} is declared at global scope by a header too")
                    problems += 1
            for directive in directives:
                reaching.setdefault(directive, path)
            if path != scanned[-1][0]:
                for m in macros:
                    print(f"{unity}: macro {m} of {path} reaches the files after it")
                    problems += 1
    print(f"{checked} batches checked, {problems} problems")
    return 1 if problems or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
