#!/usr/bin/env python3
"""The libraries of the tree stand in layers, and every arrow points down.

    layers.py <source folder>
        Reads the areas in their order, bottom first (TQP_AREAS in the top CMakeLists.txt), the
        libraries and programs of every area's CMakeLists.txt with their target_link_libraries,
        and the includes of every source file. It fails on
        - a cycle among the libraries' links;
        - a link from a target to a library of a higher area;
        - an include of a header that only a higher area holds;
        - a header name that two areas hold (an include by bare name would pick one by the
          include path of the target that compiles it).
        The shared test support (tests/support) may be linked and included from anywhere.

    layers.py --programs <program>...
        Fails when ldd lists a Qt module that draws or talks to the network for one of the
        programs: the command-line tools, the engines, the helper and the archive tool stay
        clear of them.
"""
import os
import re
import subprocess
import sys

TEST_SUPPORT = 'tests/support'
SOURCE_SUFFIXES = ('.cpp', '.h')
# Libraries of the system or of packages: not ours to layer.
EXTERNAL = re.compile(r'^(Qt6::|GTest::|PkgConfig::|ZLIB::|Threads::|Python3::|docopt|\$|-)')
GUI_MODULES = ('libQt6Gui', 'libQt6Widgets', 'libQt6PrintSupport', 'libQt6Network', 'libQt6Svg', 'libQt6OpenGL')


def strip_comments(text):
    lines = []
    for line in text.splitlines():
        out, quoted = [], False
        for ch in line:
            if ch == '"':
                quoted = not quoted
            elif ch == '#' and not quoted:
                break
            out.append(ch)
        lines.append(''.join(out))
    return '\n'.join(lines)


def commands(text, names):
    """(name, arguments) of every call of one of `names`, arguments split at blanks."""
    text = strip_comments(text)
    for match in re.finditer(r'\b(' + '|'.join(names) + r')\s*\(', text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        body = text[match.end():i - 1]
        yield match.group(1), re.findall(r'"[^"]*"|\S+', body)


def read_areas(root):
    text = strip_comments(open(os.path.join(root, 'CMakeLists.txt')).read())
    match = re.search(r'set\(\s*TQP_AREAS\s+([^)]*)\)', text)
    if not match:
        sys.exit('layers.py: no TQP_AREAS in CMakeLists.txt')
    return match.group(1).split()


def area_of(path, areas):
    best = None
    for area in areas:
        if path == area or path.startswith(area + '/'):
            if best is None or len(area) > len(best):
                best = area
    return best


def cmake_lists(root, folders):
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if not d.startswith('build')]
            if 'CMakeLists.txt' in files:
                yield os.path.relpath(base, root), os.path.join(base, 'CMakeLists.txt')


def read_targets(root, folders):
    """Targets {name: (folder, kind)} and links {name: [library]} in the order found."""
    targets, links = {}, {}
    calls = ('add_library', 'add_executable', 'target_link_libraries', 'tqp_add_test', 'tqp_add_fuzzer')
    for folder, path in cmake_lists(root, folders):
        for name, args in commands(open(path).read(), calls):
            if not args:
                continue
            target = args[0]
            if name == 'add_library':
                if 'IMPORTED' in args:
                    continue
                kind = 'library'
            elif name == 'add_executable':
                kind = 'program'
            elif name in ('tqp_add_test', 'tqp_add_fuzzer'):
                kind = 'program'
                libs = []
                if 'LIBS' in args:
                    for arg in args[args.index('LIBS') + 1:]:
                        if arg in ('PCH', 'SOURCES', 'INPUTS'):
                            break
                        libs.append(arg)
                links.setdefault(target, []).extend(libs)
            else:
                links.setdefault(target, []).extend(a for a in args[1:] if a not in ('PUBLIC', 'PRIVATE', 'INTERFACE'))
                continue
            targets.setdefault(target, (folder, kind))
    return targets, links


def cycles(libraries, links):
    """The strongly connected components of more than one library (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in links.get(v, []):
            if w not in libraries:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1 or v in links.get(v, []):
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(libraries):
        if v not in index:
            visit(v)
    return found


def source_files(root, folders):
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if not d.startswith('build')]
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(base, name), root)


def check_tree(root):
    areas = read_areas(root)
    rank = {area: i for i, area in enumerate(areas)}
    folders = [a for a in areas if os.path.isdir(os.path.join(root, a))] + [TEST_SUPPORT]
    everything = areas + [TEST_SUPPORT]
    problems = []

    targets, links = read_targets(root, folders)
    area_of_target = {t: area_of(folder, everything) for t, (folder, kind) in targets.items()}
    libraries = {t for t, (folder, kind) in targets.items() if kind == 'library'}
    for component in cycles(libraries, links):
        problems.append('cycle of libraries: ' + ' <-> '.join(component))
    checked_links = 0
    for target, linked in sorted(links.items()):
        if target not in targets:
            continue
        own = area_of_target[target]
        for library in linked:
            if EXTERNAL.match(library) or library not in libraries:
                continue
            checked_links += 1
            theirs = area_of_target[library]
            if own == TEST_SUPPORT or theirs == TEST_SUPPORT:
                continue
            if rank[theirs] > rank[own]:
                problems.append(f'{target} ({own}) links {library} of the higher area {theirs}')

    holders = {}
    files = list(source_files(root, folders))
    for path in files:
        if path.endswith('.h'):
            holders.setdefault(os.path.basename(path), set()).add(area_of(path, everything))
    for name, where in sorted(holders.items()):
        if len(where) > 1:
            problems.append(f'header name {name} stands in ' + ' and '.join(sorted(where)))
    include = re.compile(r'\s*#\s*include\s*[<"]([^">/]+)[">]')
    checked_includes = 0
    for path in files:
        own = area_of(path, everything)
        if own == TEST_SUPPORT:
            continue
        with open(os.path.join(root, path), errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = include.match(line)
                if not match or match.group(1) not in holders:
                    continue
                checked_includes += 1
                where = holders[match.group(1)]
                if own in where or TEST_SUPPORT in where or any(rank[a] < rank[own] for a in where):
                    continue
                problems.append(f'{path}:{number}: includes {match.group(1)} of the higher area '
                                + ' and '.join(sorted(where)))

    for problem in problems:
        print('layers: ' + problem)
    print(f'layers: {len(areas)} areas, {len(libraries)} libraries, {checked_links} links and '
          f'{checked_includes} includes of the tree\'s headers checked, {len(problems)} problems')
    return 1 if problems else 0


def check_programs(programs):
    problems = 0
    for program in programs:
        output = subprocess.run(['ldd', program], capture_output=True, text=True, check=True).stdout
        modules = sorted({m for m in GUI_MODULES if m + '.so' in output})
        if modules:
            print(f'layers: {os.path.basename(program)} loads ' + ', '.join(modules))
            problems += 1
    print(f'layers: {len(programs)} programs checked, {problems} load a Qt module that draws or talks to the network')
    return 1 if problems else 0


if __name__ == '__main__':
    if len(sys.argv) >= 2 and sys.argv[1] == '--programs':
        sys.exit(check_programs(sys.argv[2:]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check_tree(sys.argv[1]))
