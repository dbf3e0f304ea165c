#!/usr/bin/env python3
"""Fails when a file of the source tree names a folder outside the checkout: a folder of a user
or of one machine (home, root, work or Users at the top of the file system) or a shared folder
beside the checkout, reached upwards. The repository needs nothing outside itself; the system
paths of Debian's packages (the games folder, the fonts, pseudo-terminals, the temporary folder)
are fine.

usage: tracked-paths.py SOURCE_DIR
The files are those Git tracks when SOURCE_DIR is a Git checkout, else every file of the tree
outside build folders. The script first checks its own table of lines (which it leaves out of
the scan: its flagged examples are there on purpose), then the files."""
import os
import re
import subprocess
import sys

# A path that starts at the root (not the tail of a longer path or of a variable) in a private
# folder, with at least one name below it.
PRIVATE_ROOT = re.compile(r'(?<![\w.$})\]/~-])/(?:home|root|work|Users)/[\w.~-]')
# The shared folder beside the checkout, reached upwards.
BESIDE = re.compile(r'(?:^|[^\w.])\.\.(?:/\.\.)*/shared\b')

# The examples name their folders through short marks, so that this file names no such path
# itself: <w> is "work", <s> "shared", <up> "..".
MARKS = {'<w>': 'work', '<s>': 'shared', '<up>': '..'}


def unmarked(line):
    for mark, text in MARKS.items():
        line = line.replace(mark, text)
    return line


FLAGGED = [
    'MATCH=/<w>/<s>/tools/match.py',
    'ECO="/home/anna/data/openings.tsv"',
    'cp /root/games.pgn .',
    'set(DATA ${CMAKE_SOURCE_DIR}/<up>/<s>/data/pgn)',
    'MATCH="$ROOT/<up>/<up>/<s>/tools/x"',
    'open("/Users/bob/pgn")',
]
ACCEPTED = [
    'STOCKFISH=/usr/games/stockfish',
    'const QString home = path + QStringLiteral("/home");',
    '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
    'socat pty,link=/dev/pts/x',
    'mktemp -d /tmp/<w>/x',
    'EXPECT_EQ(Paths::dataRootFor("/opt/quillonpro/bin"), "/opt/quillonpro/share/quillonpro");',
    '"  </rootfiles>\\n"',
    'mkdir -p "$dir/work"',
    'cd "$HOME/<w>/x"',
    '<s>/data is a name, not a path upwards: ./<s>, my<up>/<s>',
]


def findings(line):
    return PRIVATE_ROOT.search(line) or BESIDE.search(line)


def self_check():
    wrong = [unmarked(line) for line in FLAGGED if not findings(unmarked(line))]
    wrong += [unmarked(line) for line in ACCEPTED if findings(unmarked(line))]
    for line in wrong:
        print('tracked-paths: the check itself judges this line wrongly: %s' % line)
    return not wrong


def files(root):
    if os.path.isdir(os.path.join(root, '.git')) or os.path.isfile(os.path.join(root, '.git')):
        try:
            listed = subprocess.run(['git', '-C', root, 'ls-files', '-z'], check=True,
                                    capture_output=True).stdout
            return [name for name in listed.decode('utf-8', 'surrogateescape').split('\0') if name]
        except (OSError, subprocess.CalledProcessError):
            pass
    found = []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = [d for d in subfolders if d != '.git' and not d.startswith('build')]
        found += [os.path.relpath(os.path.join(folder, name), root) for name in names]
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    if not self_check():
        return 1
    bad = 0
    checked = 0
    for name in sorted(files(root)):
        path = os.path.join(root, name)
        if not os.path.isfile(path) or os.path.islink(path) or os.path.samefile(path, __file__):
            continue
        with open(path, 'rb') as f:
            data = f.read()
        if b'\0' in data[:8192]:
            continue
        checked += 1
        for number, line in enumerate(data.decode('utf-8', 'replace').splitlines(), 1):
            if findings(line):
                print('%s:%d: names a folder outside the checkout: %s' % (name, number, line.strip()))
                bad += 1
    print('tracked-paths: %d files checked, %d lines name folders outside the checkout' % (checked, bad))
    return 1 if bad or checked == 0 else 0


if __name__ == '__main__':
    sys.exit(main())
