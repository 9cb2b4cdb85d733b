#!/usr/bin/env python3
"""Independent derivation of the expected output of a sorvreg run.

Writes out/, stdout and stderr of a case directory from in/regin.csv. Every
single-precision step is an operation on two single values rounded back to
single (exact for + - * /), square roots taken in double and rounded; the
loops follow the regression's step list literally on a column-major table,
and the inverse is Gauss-Jordan elimination with complete pivoting written
out afresh. Used only to derive the committed bytes of the cases whose
numbers are too many to work out by hand; the inputs it understands are
plain numbers separated by commas, blanks and line ends.

usage: oracle.py CASE_DIR [CONSOLE_EOL]   (CONSOLE_EOL: lf, the default, or crlf;
       files always end their lines with CR LF)
"""
import math
import os
import shutil
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def fsqrt(x):
    return f32(math.sqrt(x)) if x >= 0 or math.isnan(x) else float('nan')


def fdiv(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return float('nan')
        neg = (math.copysign(1, a) < 0) != (math.copysign(1, b) < 0)
        return -math.inf if neg else math.inf
    return f32(a / b)


# ---- reading: one statement per line group, values separated by , blank LF
def read_statements(text):
    lines = text.replace('\r\n', '\n').split('\n')
    pos = 0
    counts = None
    rows = []

    def statement(count):
        nonlocal pos
        vals = []
        while len(vals) < count:
            line = lines[pos]
            pos += 1
            for tok in line.replace(',', ' ').split():
                if len(vals) < count:
                    vals.append(float(tok))
        return vals

    return statement


# ---- writing
class Out:
    def __init__(self, eol):
        self.eol = eol
        self.text = ''

    def line(self, s):
        self.text += s + self.eol


def list_real(v):
    if v == 0:
        return '  0.'
    if math.isinf(v) or math.isnan(v):
        raise SystemExit('non-finite list output is not derived here')
    sign = '-' if v < 0 else ' '
    t = '%.9G' % abs(v)
    if '.' not in t:
        t = t.replace('E', '.E') if 'E' in t else t + '.'
    return ' ' + sign + t


def list_stmt(items):
    # items: ('t', text) | ('i', int) | ('r', float); no line here reaches 80
    s = ''
    for kind, v in items:
        if kind == 't':
            s += (' ' if s == '' else '') + v
        elif kind == 'i':
            s += ' ' + str(v)
        else:
            s += list_real(v)
    return s


def fw(v, w, d):
    if math.isnan(v) or math.isinf(v):
        raise SystemExit('non-finite F output is not derived here')
    neg = v < 0
    t = '%#.*f' % (d, abs(v))
    if neg and set(t) <= set('0.'):
        neg = False
    ln = len(t) + (1 if neg else 0)
    if ln > w:
        if t.startswith('0') and ln - 1 == w:
            t = t[1:]
            return ('-' if neg else '') + t
        return '*' * w
    return ' ' * (w - ln) + ('-' if neg else '') + t


def block(out, head, vals, w, d):
    """ head (or None), then values 8 to a line; at least one line of values."""
    if head is not None:
        out.line(head)
    if not vals:
        out.line('')
        return
    for s in range(0, len(vals), 8):
        out.line(''.join(fw(v, w, d) for v in vals[s:s + 8]))


# ---- the inverse: Gauss-Jordan with complete pivoting, 1-based dict matrix
def invert(a, n):
    det = 1.0
    prow = [0] * (n + 1)
    pcol = [0] * (n + 1)
    for k in range(1, n + 1):
        prow[k] = k
        pcol[k] = k
        big = a[(k, k)]
        for j in range(k, n + 1):
            for i in range(k, n + 1):
                if abs(big) < abs(a[(i, j)]):
                    big = a[(i, j)]
                    prow[k] = i
                    pcol[k] = j
        r = prow[k]
        if r > k:
            for c in range(1, n + 1):
                t = a[(k, c)]
                a[(k, c)] = a[(r, c)]
                a[(r, c)] = -t
        q = pcol[k]
        if q > k:
            for c in range(1, n + 1):
                t = a[(c, k)]
                a[(c, k)] = a[(c, q)]
                a[(c, q)] = -t
        if big == 0:
            return 0.0
        for i in range(1, n + 1):
            if i != k:
                a[(i, k)] = fdiv(a[(i, k)], -big)
        for i in range(1, n + 1):
            if i == k:
                continue
            for j in range(1, n + 1):
                if j != k:
                    a[(i, j)] = f32(f32(a[(i, k)] * a[(k, j)]) + a[(i, j)])
        for j in range(1, n + 1):
            if j != k:
                a[(k, j)] = fdiv(a[(k, j)], big)
        det = f32(det * big)
        a[(k, k)] = fdiv(1.0, big)
    for k in range(n - 1, 0, -1):
        r = prow[k]
        if r > k:
            for c in range(1, n + 1):
                t = a[(c, k)]
                a[(c, k)] = -a[(c, r)]
                a[(c, r)] = t
        q = pcol[k]
        if q > k:
            for c in range(1, n + 1):
                t = a[(k, c)]
                a[(k, c)] = -a[(q, c)]
                a[(q, c)] = t
    return det


def main():
    case = sys.argv[1]
    console_eol = '\r\n' if (len(sys.argv) > 2 and sys.argv[2] == 'crlf') else '\n'
    text = open(os.path.join(case, 'in', 'regin.csv'), newline='').read()
    statement = read_statements(text)
    k, n = (int(v) for v in statement(2))
    k = max(k, 0)
    n = max(n, 0)
    S = {}
    for i in range(1, n + 1):
        vals = [f32(v) for v in statement(k + 1)]
        for j in range(1, k + 2):
            S[(i, j)] = vals[j - 1]

    out = Out(console_eol)   # standard output
    err = Out(console_eol)   # standard error
    log = Out('\r\n')
    res = Out('\r\n')
    out.line(list_stmt([('t', 'The stack is : '), ('i', k), ('t', ' by'), ('i', n)]))

    fn = f32(n)
    fn1 = f32(n - 1)
    xbar, sd, ssq = {}, {}, {}
    corr = {(l, j): 0.0 for l in range(1, k + 1) for j in range(1, k + 1)}
    for j in range(1, k + 1):
        s = 0.0
        for i in range(1, n + 1):
            s = f32(s + S[(i, j)])
        xbar[j] = fdiv(s, fn)
    for j in range(1, k + 1):
        ssq[j] = 0.0
        for i in range(1, n + 1):
            e = f32(S[(i, j)] - xbar[j])
            ssq[j] = f32(f32(e * e) + ssq[j])
        sd[j] = fsqrt(fdiv(ssq[j], fn1))
    for i in range(1, n + 1):
        for j in range(1, k + 1):
            e = f32(S[(i, j)] - xbar[j])
            for l in range(1, j + 1):
                corr[(l, j)] = f32(f32(f32(S[(i, l)] - xbar[l]) * e) + corr[(l, j)])
    for j in range(1, k + 1):
        for l in range(1, j + 1):
            corr[(l, j)] = fdiv(corr[(l, j)], f32(f32(sd[j] * sd[l]) * fn1))
            corr[(j, l)] = corr[(l, j)]

    blocks = [(' MEANS', [xbar[j] for j in range(1, k + 1)]),
              (' STD.DEVS.', [sd[j] for j in range(1, k + 1)])]
    for head, vals in blocks:
        block(err, head, vals, 10, 4)
        block(log, head, vals, 10, 4)
    err.line(' CORR.COEF')
    log.line(' CORR.COEF')
    for j in range(1, k + 1):
        row = [corr[(l, j)] for l in range(1, k + 1)]
        block(err, None, row, 10, 4)
        block(log, None, row, 10, 4)

    invert(corr, k)

    s = 0.0
    for i in range(1, n + 1):
        s = f32(s + S[(i, k + 1)])
    ybar = fdiv(s, fn)
    syy = 0.0
    for i in range(1, n + 1):
        e = f32(S[(i, k + 1)] - ybar)
        syy = f32(f32(e * e) + syy)
    sy = fsqrt(fdiv(syy, fn1))
    ry = {j: 0.0 for j in range(1, k + 1)}
    for i in range(1, n + 1):
        e = f32(S[(i, k + 1)] - ybar)
        for j in range(1, k + 1):
            ry[j] = f32(f32(f32(S[(i, j)] - xbar[j]) * e) + ry[j])
    for j in range(1, k + 1):
        ry[j] = fdiv(ry[j], f32(f32(sd[j] * sy) * fn1))
    beta = {j: 0.0 for j in range(1, k + 1)}
    for j in range(1, k + 1):
        for l in range(1, k + 1):
            beta[j] = f32(f32(ry[l] * corr[(l, j)]) + beta[j])
    rsq = 0.0
    c = 0.0
    b = {}
    for j in range(1, k + 1):
        rsq = f32(f32(beta[j] * ry[j]) + rsq)
        b[j] = f32(fdiv(sy, sd[j]) * beta[j])
        c = f32(f32(b[j] * xbar[j]) + c)
    b0 = f32(ybar - c)
    ssr = f32(rsq * syy)
    r = fsqrt(abs(rsq))
    sse = f32(syy - ssr)
    df = n - k - 1
    mse = fdiv(sse, f32(df))
    seb = {j: fsqrt(abs(f32(fdiv(corr[(j, j)], ssq[j]) * mse))) for j in range(1, k + 1)}
    see = fsqrt(abs(mse))

    for lines, coefs in ((out, err), (log, log)):
        lines.line(list_stmt([('t', ' ')]))
        lines.line(list_stmt([('t', 'Constant: '), ('r', b0)]))
        lines.line(list_stmt([('t', 'Std Err of Y Est: '), ('r', see)]))
        lines.line(list_stmt([('t', 'R Squared: '), ('r', f32(r * r))]))
        lines.line(list_stmt([('t', 'No. of Observations: '), ('i', n)]))
        lines.line(list_stmt([('t', 'Degrees of Freedom: '), ('i', df)]))
        lines.line(list_stmt([('t', 'X Coefficient(s)')]))
        block(coefs, None, [b[j] for j in range(1, k + 1)], 10, 5)
        lines.line(list_stmt([('t', 'Std Err of Coef.')]))
        block(coefs, None, [seb[j] for j in range(1, k + 1)], 10, 5)

    if k == 0:
        res.line(list_stmt([('r', b0)]))
    else:
        res.line(list_stmt([('r', b0), ('t', ',')]))
        for j in range(1, k):
            res.line(list_stmt([('r', b[j]), ('t', ',')]))
        res.line(list_stmt([('r', b[k])]))

    od = os.path.join(case, 'out')
    if os.path.isdir(od):
        shutil.rmtree(od)
    shutil.copytree(os.path.join(case, 'in'), od)
    for name, o in (('reglog.csv', log), ('regout.csv', res)):
        with open(os.path.join(od, name), 'w', newline='') as f:
            f.write(o.text)
    for name, o in (('stdout', out), ('stderr', err)):
        with open(os.path.join(case, name), 'w', newline='') as f:
            f.write(o.text)


if __name__ == '__main__':
    main()
