#!/usr/bin/env python3
"""ucimatch.py - small headless UCI engine-versus-engine match runner (Python 3 stdlib only).

Rules knowledge comes from a referee engine (stockfish by default): 'go perft 1' lists the
legal moves, 'd' gives the FEN and the checkers.  The runner adjudicates checkmate, stalemate,
the 50-move rule, threefold repetition, insufficient material (K v K, K+minor v K, bishops all
on one colour) and a max-ply draw; a side loses on an illegal move, a crash/no reply, or (with
a clock) on time.  Each opening is played twice with colours swapped.

Examples
  ucimatch.py -e1 /usr/games/stockfish -e2 /usr/games/toga2 -n 10 --movetime 100 --pgn out.pgn
  ucimatch.py -e1 ./myengine -e2 /usr/games/glaurung --tc 10+0.1 -n 40 --openings book.epd -c 4
  ucimatch.py -e1 A -e2 B --chess960 -n 20 --depth 8          # random Chess960 start positions
  ucimatch.py ... --option1 Hash=64 --option1 Threads=1 --option2 OwnBook=false
  ucimatch.py -e1 A -e2 B --chess960 --position-form xfen      # engines get KQkq castling letters
  ucimatch.py -e1 A -e2 B --chess960 --openings start.epd --position-form startpos

(This copy adds --position-form: how the engines are given the start position.)
"""
import argparse, math, os, queue, random, re, subprocess, sys, threading, time

FILES = 'abcdefgh'
DEFAULT_OPENINGS = [  # balanced, well-known lines (FEN after the moves shown)
    'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',                 # start
    'r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3',       # Ruy Lopez
    'rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2',            # Sicilian
    'rnbqkbnr/pppp1ppp/4p3/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2',            # French
    'rnbqkbnr/pp1ppppp/2p5/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2',            # Caro-Kann
    'rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 2',            # Queen's Gambit
    'rnbqkb1r/pppppp1p/5np1/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3',           # King's Indian
    'rnbqkb1r/pppp1ppp/4pn2/8/2PP4/2N5/PP2PPPP/R1BQKBNR b KQkq - 1 3',         # Nimzo setup
    'rnbqkbnr/pppp1ppp/8/4p3/2P5/8/PP1PPPPP/RNBQKBNR w KQkq - 0 2',            # English
    'r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4',     # Two Knights
]


# ---------------------------------------------------------------- engine process
class Engine:
    def __init__(self, cmd, options=(), name=None):
        self.cmd, self.options, self.forced_name = cmd, list(options), name
        self.stats = [0, 0.0, 0.0]  # moves, seconds, max seconds
        self.start()

    def start(self):
        self.proc = subprocess.Popen(self.cmd, shell=True, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1)
        self.q = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()
        self.send('uci')
        self.name, self.supported = self.cmd.split()[0].split('/')[-1], set()
        for line in self.lines_until('uciok', 10):
            if line.startswith('id name '):
                self.name = line[8:].strip()
            m = re.match(r'option name (.+?) type ', line)
            if m:
                self.supported.add(m.group(1).lower())
        if self.forced_name:
            self.name = self.forced_name
        for opt in self.options:
            k, _, v = opt.partition('=')
            self.send('setoption name %s value %s' % (k, v))
        self.ready()

    def _reader(self):
        for line in self.proc.stdout:
            self.q.put(line.rstrip('\r\n'))
        self.q.put(None)  # EOF

    def send(self, s):
        try:
            self.proc.stdin.write(s + '\n'); self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def lines_until(self, token, timeout):
        """Yield lines until one starts with token; raise TimeoutError / EOFError."""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError
            try:
                line = self.q.get(timeout=left)
            except queue.Empty:
                raise TimeoutError
            if line is None:
                raise EOFError
            yield line
            if line.startswith(token):
                return

    def ready(self, timeout=30):
        self.send('isready')
        for _ in self.lines_until('readyok', timeout):
            pass

    def set_option(self, name, value):
        if name.lower() in self.supported:
            self.send('setoption name %s value %s' % (name, value))

    def go(self, position, go_cmd, timeout):
        """Return (bestmove or None, seconds, last score/depth info)."""
        self.send(position)
        t0 = time.monotonic()
        self.send(go_cmd)
        info = ''
        try:
            for line in self.lines_until('bestmove', timeout):
                if line.startswith('info') and ' score ' in line:
                    m = re.search(r'score (cp|mate) (-?\d+)', line); d = re.search(r' depth (\d+)', line)
                    if m:
                        sc = ('%+.2f' % (int(m.group(2)) / 100)) if m.group(1) == 'cp' else (
                            '%sM%d' % ('+' if int(m.group(2)) > 0 else '-', abs(int(m.group(2)))))
                        info = sc + ('/' + d.group(1) if d else '')
                elif line.startswith('bestmove'):
                    parts = line.split()
                    return (parts[1] if len(parts) > 1 else None), time.monotonic() - t0, info
        except (TimeoutError, EOFError):
            pass
        return None, time.monotonic() - t0, info

    def alive(self):
        return self.proc.poll() is None

    def quit(self):
        self.send('quit')
        try:
            self.proc.wait(timeout=2)
        except subprocess.TimeoutExpired:
            self.proc.kill()


# ---------------------------------------------------------------- referee (legal moves)
class Referee(Engine):
    def state(self, startfen, moves):
        """Return dict(fen, board, check, legal[list of uci moves])."""
        self.send('position fen %s moves %s' % (startfen, ' '.join(moves)) if moves else 'position fen ' + startfen)
        self.send('go perft 1')
        legal = []
        for line in self.lines_until('Nodes searched', 30):
            m = re.match(r'^([a-h][1-8][a-h][1-8][nbrq]?): ', line)
            if m:
                legal.append(m.group(1))
        self.send('d')
        self.send('isready')
        fen, check = None, False
        for line in self.lines_until('readyok', 30):
            if line.startswith('Fen: '):
                fen = line[5:].strip()
            elif line.startswith('Checkers:'):
                check = bool(line[9:].strip())
        return dict(fen=fen, board=board_of(fen), check=check, legal=legal)


def board_of(fen):
    b = {}
    for r, row in enumerate(fen.split()[0].split('/')):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
            else:
                b[FILES[f] + str(8 - r)] = ch; f += 1
    return b


# ---------------------------------------------------------------- notation and rules helpers
def is_castle(uci, board):
    p, t = board.get(uci[:2]), board.get(uci[2:4])
    if not p or p.upper() != 'K':
        return None
    if t and t.upper() == 'R' and t.isupper() == p.isupper():        # Chess960 style king-takes-rook
        return 'O-O' if uci[2] > uci[0] else 'O-O-O'
    if abs(FILES.index(uci[2]) - FILES.index(uci[0])) == 2:             # standard e1g1 / e1c1
        return 'O-O' if uci[2] > uci[0] else 'O-O-O'
    return None


def san(uci, st, after):
    board, legal = st['board'], st['legal']
    p = board[uci[:2]]
    c = is_castle(uci, board)
    if c:
        s = c
    else:
        frm, to, promo = uci[:2], uci[2:4], uci[4:]
        capture = to in board or (p.upper() == 'P' and frm[0] != to[0])
        if p.upper() == 'P':
            s = (frm[0] + 'x' if capture else '') + to + ('=' + promo.upper() if promo else '')
        else:
            others = [m[:2] for m in legal if m[2:4] == to and m[:2] != frm and board.get(m[:2]) == p
                      and not is_castle(m, board)]
            dis = ''
            if others:
                if all(o[0] != frm[0] for o in others):
                    dis = frm[0]
                elif all(o[1] != frm[1] for o in others):
                    dis = frm[1]
                else:
                    dis = frm
            s = p.upper() + dis + ('x' if capture else '') + to
    if after['check']:
        s += '#' if not after['legal'] else '+'
    return s


def repetition_key(st):
    f = st['fen'].split()
    ep = f[3]
    if ep != '-':  # count the ep square only if an ep capture is really legal
        if not any(m[2:4] == ep and st['board'].get(m[:2], '').upper() == 'P' for m in st['legal']):
            ep = '-'
    return ' '.join(f[:3] + [ep])


def insufficient(board):
    pcs = [(sq, p) for sq, p in board.items() if p.upper() != 'K']
    if any(p.upper() in 'PRQ' for _, p in pcs):
        return False
    if len(pcs) <= 1:
        return True
    if all(p.upper() == 'B' for _, p in pcs):
        colours = {(FILES.index(sq[0]) + int(sq[1])) % 2 for sq, _ in pcs}
        return len(colours) == 1
    return False


def chess960_fen(n):
    """Start position for Scharnagl number n (0..959); n=518 is the standard array."""
    r = [None] * 8
    n, b = divmod(n, 4); r[2 * b + 1] = 'B'
    n, b = divmod(n, 4); r[2 * b] = 'B'
    n, q = divmod(n, 6)
    empty = [i for i in range(8) if r[i] is None]; r[empty[q]] = 'Q'
    kn = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    empty = [i for i in range(8) if r[i] is None]
    r[empty[kn[0]]] = r[empty[kn[1]]] = 'N'
    empty = [i for i in range(8) if r[i] is None]
    r[empty[0]], r[empty[1]], r[empty[2]] = 'R', 'K', 'R'
    rank = ''.join(r)
    cast = (FILES[empty[2]] + FILES[empty[0]]).upper() + FILES[empty[2]] + FILES[empty[0]]
    return '%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1' % (rank.lower(), rank, cast)


STANDARD_ARRAY = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR'


def xfen(fen):
    """The FEN with its castling rights as KQkq where they name the outermost rook of a wing."""
    f = fen.split()
    if len(f) < 3 or f[2] == '-':
        return fen
    board = board_of(fen)
    out = ''
    for ch in f[2]:
        if ch in 'KQkq':
            out += ch
            continue
        white = ch.isupper()
        rank = '1' if white else '8'
        king = next((sq for sq, p in board.items() if p == ('K' if white else 'k')), None)
        rook_file = ch.lower()
        if not king or king[1] != rank:
            out += ch
            continue
        king_side = rook_file > king[0]
        wing = FILES[FILES.index(rook_file) + 1:] if king_side else FILES[:FILES.index(rook_file)]
        outermost = not any(board.get(x + rank) == ('R' if white else 'r') for x in wing)
        letter = ('K' if king_side else 'Q') if outermost else ch
        out += letter if white else letter.lower()
    f[2] = out
    return ' '.join(f)


def engine_position(startfen, moves, form):
    """The position command an engine is given: the FEN as it is, X-FEN letters, or startpos."""
    tail = (' moves ' + ' '.join(moves)) if moves else ''
    f = startfen.split()
    if form == 'startpos' and f[0] == STANDARD_ARRAY and f[1] == 'w' and f[3] == '-':
        return 'position startpos' + tail
    if form == 'xfen':
        return 'position fen ' + xfen(startfen) + tail
    return 'position fen ' + startfen + tail


def load_openings(path):
    out = []
    for line in open(path, encoding='utf-8', errors='replace'):
        line = line.split(';')[0].strip()
        if not line or line.startswith('#'):
            continue
        t = line.split()
        if len(t) >= 6 and t[4].isdigit() and t[5].isdigit():
            out.append(' '.join(t[:6]))
        elif len(t) >= 4:
            out.append(' '.join(t[:4]) + ' 0 1')
    return out


# ---------------------------------------------------------------- one game
def play_game(white, black, ref, startfen, a):
    moves, sans, comments = [], [], []
    st = ref.state(startfen, moves)
    reps = {repetition_key(st): 1}
    clock = [a.tc_base, a.tc_base]  # seconds, [white, black]
    stm = 0 if startfen.split()[1] == 'w' else 1
    engines = (white, black)
    for e in engines:
        try:
            e.send('ucinewgame'); e.ready(10)
        except (TimeoutError, EOFError):  # hung or dead from the previous game: restart it
            e.proc.kill(); e.start()
            if a.chess960:
                e.set_option('UCI_Chess960', 'true'); e.ready()
    while True:
        if not st['legal']:
            if st['check']:
                return ('0-1' if stm == 0 else '1-0'), 'checkmate', moves, sans, comments
            return '1/2-1/2', 'stalemate', moves, sans, comments
        if int(st['fen'].split()[4]) >= 100:
            return '1/2-1/2', '50-move rule', moves, sans, comments
        if reps[repetition_key(st)] >= 3:
            return '1/2-1/2', 'threefold repetition', moves, sans, comments
        if insufficient(st['board']):
            return '1/2-1/2', 'insufficient material', moves, sans, comments
        if len(moves) >= a.maxplies:
            return '1/2-1/2', 'max plies adjudication', moves, sans, comments
        eng = engines[stm]
        pos = engine_position(startfen, moves, a.position_form)
        if a.movetime:
            go, limit = 'go movetime %d' % a.movetime, a.movetime / 1000 * 5 + 5
        elif a.depth or a.nodes:
            go = 'go depth %d' % a.depth if a.depth else 'go nodes %d' % a.nodes
            limit = 600
        else:
            go = 'go wtime %d btime %d winc %d binc %d' % (max(1, clock[0] * 1000), max(1, clock[1] * 1000),
                                                          a.tc_inc * 1000, a.tc_inc * 1000)
            limit = clock[stm] + a.timemargin / 1000 + 1
        best, used, info = eng.go(pos, go, limit)
        loser_result = '0-1' if stm == 0 else '1-0'
        eng.stats[0] += 1; eng.stats[1] += used; eng.stats[2] = max(eng.stats[2], used)
        if best is None:
            if not eng.alive():
                why = 'engine crashed'
            elif a.tc_base:
                why = 'time forfeit'
            else:
                why = 'no bestmove within %.1fs' % limit
            return loser_result, '%s: %s' % (eng.name, why), moves, sans, comments
        if not a.movetime and not a.depth and not a.nodes:
            clock[stm] -= used
            if clock[stm] < -a.timemargin / 1000:
                return loser_result, '%s: time forfeit' % eng.name, moves, sans, comments
            clock[stm] += a.tc_inc
        if best not in st['legal']:
            return loser_result, '%s: illegal move %s' % (eng.name, best), moves, sans, comments
        moves.append(best)
        nst = ref.state(startfen, moves)
        sans.append(san(best, st, nst))
        comments.append('%s %.2fs' % (info, used) if info else '%.2fs' % used)
        st, stm = nst, 1 - stm
        k = repetition_key(st)
        reps[k] = reps.get(k, 0) + 1


def termination(reason):
    if reason in ('checkmate', 'stalemate', '50-move rule', 'threefold repetition', 'insufficient material'):
        return 'normal'
    if reason.startswith('max plies'):
        return 'adjudication'
    if 'time forfeit' in reason:
        return 'time forfeit'
    return 'rules infraction' if 'illegal' in reason else 'abandoned'


def pgn_text(tags, startfen, sans, comments, result, reason, with_comments=True):
    out = ['[%s "%s"]' % (k, str(v).replace('"', "'")) for k, v in tags]
    words = []
    num, black = int(startfen.split()[5]), startfen.split()[1] == 'b'
    for i, s in enumerate(sans):
        if not black:
            words.append('%d.' % num)
        elif i == 0:
            words.append('%d...' % num)
        words.append(s)
        if with_comments and comments[i]:
            words.append('{%s}' % comments[i])
        if black:
            num += 1
        black = not black
    words.append('{%s}' % reason)
    words.append(result)
    lines, cur = [], ''
    for w in words:
        if cur and len(cur) + 1 + len(w) > 79:
            lines.append(cur); cur = w
        else:
            cur = (cur + ' ' + w) if cur else w
    lines.append(cur)
    return '\n'.join(out) + '\n\n' + '\n'.join(lines) + '\n\n'


# ---------------------------------------------------------------- Elo
def elo_stats(w, d, l):
    n = w + d + l
    if n == 0:
        return None
    s = (w + d / 2) / n
    e = lambda p: -400 * math.log10(1 / p - 1) if 0 < p < 1 else (math.inf if p >= 1 else -math.inf)
    var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * (0 - s) ** 2) / n
    se = math.sqrt(var / n)
    lo, hi = e(s - 1.959964 * se), e(s + 1.959964 * se)
    los = 0.5 * (1 + math.erf((w - l) / math.sqrt(2 * (w + l)))) if w + l else 0.5
    return dict(score=s, elo=e(s), lo=lo, hi=hi, margin=(hi - lo) / 2, los=los)


def fmt_elo(r):
    if r is None:
        return 'no games'
    if math.isinf(r['elo']):
        return 'score %.1f%%, Elo diff %s (no error bar possible)' % (100 * r['score'], '+inf' if r['elo'] > 0 else '-inf')
    pm = ('+/- %.1f ' % r['margin']) if not math.isinf(r['margin']) else ''
    return 'score %.1f%%, Elo diff %+.1f %s(95%%: %+.1f .. %+.1f), LOS %.1f%%' % (
        100 * r['score'], r['elo'] + 0.0, pm, r['lo'], r['hi'], 100 * r['los'])


# ---------------------------------------------------------------- match driver
def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('-e1', '--engine1', required=True, help='command line of engine 1')
    ap.add_argument('-e2', '--engine2', required=True, help='command line of engine 2')
    ap.add_argument('--name1'); ap.add_argument('--name2')
    ap.add_argument('--option1', action='append', default=[], help='Name=Value for engine 1 (repeatable)')
    ap.add_argument('--option2', action='append', default=[], help='Name=Value for engine 2 (repeatable)')
    ap.add_argument('--referee', default='/usr/games/stockfish', help='UCI engine with go perft and d (stockfish)')
    ap.add_argument('-n', '--games', type=int, default=10)
    ap.add_argument('--openings', help='file of FEN/EPD lines; each is played twice with colours swapped')
    ap.add_argument('--shuffle', action='store_true', help='shuffle the openings (seeded by --seed)')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--chess960', action='store_true', help='Chess960; without --openings uses random start positions')
    ap.add_argument('--position-form', choices=('fen', 'xfen', 'startpos'), default='fen',
                    help='engines get the FEN as it is, with KQkq castling letters (X-FEN), or "position '
                         'startpos" for the standard array')
    ap.add_argument('--movetime', type=int, help='ms per move')
    ap.add_argument('--depth', type=int); ap.add_argument('--nodes', type=int)
    ap.add_argument('--tc', help='clock BASE+INC in seconds, e.g. 10+0.1')
    ap.add_argument('--timemargin', type=int, default=100, help='ms of overrun tolerated before a time forfeit')
    ap.add_argument('--maxplies', type=int, default=400, help='draw adjudication after this many plies')
    ap.add_argument('-c', '--concurrency', type=int, default=1, help='games played in parallel')
    ap.add_argument('--pgn', default='ucimatch.pgn', help='PGN output file (appended)')
    ap.add_argument('--no-comments', action='store_true', help='no per-move score/time comments in the PGN')
    ap.add_argument('--event', default='ucimatch')
    a = ap.parse_args()
    a.tc_base = a.tc_inc = 0
    if a.tc:
        b, _, i = a.tc.partition('+')
        a.tc_base, a.tc_inc = float(b), float(i or 0)
    elif not (a.movetime or a.depth or a.nodes):
        a.movetime = 100
    rnd = random.Random(a.seed)
    if a.openings:
        openings = load_openings(a.openings)
    elif a.chess960:
        openings = [chess960_fen(rnd.randrange(960)) for _ in range((a.games + 1) // 2)]
    else:
        openings = DEFAULT_OPENINGS
    if a.shuffle:
        rnd.shuffle(openings)
    ref = Referee(a.referee)  # reject illegal openings (side not to move in check, no legal move)
    if a.chess960:
        ref.set_option('UCI_Chess960', 'true'); ref.ready()
    good = []
    for fen in openings:
        f = fen.split(); f[1] = 'b' if f[1] == 'w' else 'w'
        if ref.state(' '.join(f), [])['check'] or not ref.state(fen, [])['legal']:
            print('skipping illegal or finished opening: %s' % fen, file=sys.stderr)
        else:
            good.append(fen)
    ref.quit()
    if not good:
        sys.exit('no usable openings')
    openings = good
    tcdesc = ('movetime %dms' % a.movetime if a.movetime else 'depth %d' % a.depth if a.depth
              else 'nodes %d' % a.nodes if a.nodes else '%g+%g' % (a.tc_base, a.tc_inc))

    lock = threading.Lock()
    score = {'w': 0, 'd': 0, 'l': 0}
    todo = queue.Queue()
    for g in range(a.games):
        todo.put(g)
    names, stats = {}, {}

    def worker():
        e1 = Engine(a.engine1, a.option1, a.name1)
        e2 = Engine(a.engine2, a.option2, a.name2)
        ref = Referee(a.referee)
        for e in (e1, e2, ref):
            if a.chess960:
                if e is not ref and 'uci_chess960' not in e.supported:
                    print('warning: %s has no UCI_Chess960 option' % e.name, file=sys.stderr)
                e.set_option('UCI_Chess960', 'true'); e.ready()
        names[1], names[2] = e1.name, e2.name
        while True:
            try:
                g = todo.get_nowait()
            except queue.Empty:
                break
            fen = openings[(g // 2) % len(openings)]
            white, black = (e1, e2) if g % 2 == 0 else (e2, e1)
            t0 = time.time()
            result, reason, moves, sans, comments = play_game(white, black, ref, fen, a)
            tags = [('Event', a.event), ('Site', os.uname().nodename), ('Date', time.strftime('%Y.%m.%d')),
                    ('Round', g + 1), ('White', white.name), ('Black', black.name), ('Result', result)]
            if a.chess960:
                tags.append(('Variant', 'Chess960'))
            if a.chess960 or fen != DEFAULT_OPENINGS[0]:
                tags += [('SetUp', '1'), ('FEN', fen)]
            tags += [('PlyCount', len(moves)), ('TimeControl', tcdesc), ('Termination', termination(reason))]
            text = pgn_text(tags, fen, sans, comments, result, reason, not a.no_comments)
            with lock:
                with open(a.pgn, 'a') as f:
                    f.write(text)
                r1 = {'1-0': 1, '0-1': 0}.get(result, 0.5)
                if white is e2:
                    r1 = 1 - r1
                score['w' if r1 == 1 else 'l' if r1 == 0 else 'd'] += 1
                print('game %d/%d  %s - %s  %s  (%s, %d plies, %.1fs)  [%s: +%d =%d -%d]' % (
                    g + 1, a.games, white.name, black.name, result, reason, len(moves), time.time() - t0,
                    e1.name, score['w'], score['d'], score['l']), flush=True)
            # restart an engine that died so the next game can go on
            for e in (e1, e2):
                if not e.alive():
                    e.start()
                    if a.chess960:
                        e.set_option('UCI_Chess960', 'true'); e.ready()
        with lock:
            for k, e in ((1, e1), (2, e2)):
                st = stats.setdefault(k, [0, 0.0, 0.0])
                st[0] += e.stats[0]; st[1] += e.stats[1]; st[2] = max(st[2], e.stats[2])
        for e in (e1, e2, ref):
            e.quit()

    threads = [threading.Thread(target=worker) for _ in range(max(1, min(a.concurrency, a.games)))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    w, d, l = score['w'], score['d'], score['l']
    print('\n%s vs %s: +%d =%d -%d  (%d games, %s)' % (names.get(1), names.get(2), w, d, l, w + d + l, tcdesc))
    print(fmt_elo(elo_stats(w, d, l)) + '   [Elo of %s relative to %s]' % (names.get(1), names.get(2)))
    for k in (1, 2):
        if stats.get(k) and stats[k][0]:
            print('%s: %d moves, %.0f ms/move on average, slowest %.0f ms' % (
                names[k], stats[k][0], 1000 * stats[k][1] / stats[k][0], 1000 * stats[k][2]))
    print('PGN written to %s' % a.pgn)


if __name__ == '__main__':
    main()
