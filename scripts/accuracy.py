#!/usr/bin/env python3
"""Measures how many digits the numerical programs get right.

Runs the built programs on reference problems and compares what they write
with answers computed here independently, in plain Python:

  regression  sorvreg on the NIST StRD linear regression data sets with an
              intercept (tests/data/nist), against their certified
              coefficients; beside it, two double-precision solutions made
              here: the program's own route (the correlation matrix and its
              inverse) and a Householder QR of the data;
  trend       sorvhpfilt on the bundled US real GDP series, against the exact
              rational solution of the same penalised least-squares problem;
  components  sorvfactor on the bundled US arrests table, against a
              double-precision Jacobi eigen solution of the correlation matrix.

The measure is the LRE, -log10(|value - reference| / |reference|): the number
of correct significant digits (at most 15, at least 0). Each table row gives
the smallest LRE over all the values of one run.

  accuracy.py [--bin DIR] [--check PAGE] [CASE...]

CASE names a row by its first cell (a data set, "US real GDP, lambda 1600",
"USArrests"); without any,
every row is measured. The tables are printed in Markdown. With --check, the
figures are instead compared with the tables of PAGE (docs/accuracy.md), and
the status is 1 when one differs by more than 0.05 or is missing there.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NIST_DIR = os.path.join(ROOT, "tests", "data", "nist")
NIST_SETS = ["Norris", "Pontius", "Longley", "Filip",
             "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5"]
# The usual smoothing for yearly, quarterly and monthly data, and a very large one.
HP_LAMBDAS = ["100", "1600", "14400", "1E10"]
CAP = 15.0


def lre(value, reference):
    """Correct significant digits of value (a float) against an exact reference."""
    if not math.isfinite(value):
        return 0.0
    error = abs(Fraction(value) - Fraction(reference))
    if error == 0:
        return CAP
    if reference == 0:
        return max(0.0, min(CAP, -math.log10(error)))
    return max(0.0, min(CAP, -math.log10(error / abs(Fraction(reference)))))


def run(program, directory, files):
    """Writes files into directory, runs program there; the status must be 0."""
    for name, text in files.items():
        with open(os.path.join(directory, name), "w", newline="") as f:
            f.write(text)
    done = subprocess.run([program], cwd=directory, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError("%s ended with status %d: %s" %
                           (program, done.returncode, done.stderr.decode(errors="replace")))


def list_values(path):
    """The numbers of a file written in list form (one or more to a line)."""
    with open(path) as f:
        return [float(t) for t in re.split(r"[,\s]+", f.read()) if t]


# ---------------------------------------------------------------- regression

def read_nist(name):
    """Certified coefficients B0..Bk and the data rows (texts, y first)."""
    with open(os.path.join(NIST_DIR, name + ".dat")) as f:
        lines = f.read().replace("\r", "").split("\n")
    certified = {}
    rows = []
    in_data = False
    for line in lines:
        tokens = line.split()
        if in_data:
            if tokens:
                rows.append(tokens)
        elif len(tokens) == 3 and re.fullmatch(r"B\d+", tokens[0]):
            certified[int(tokens[0][1:])] = Fraction(tokens[1])
        elif len(tokens) >= 2 and tokens[0] == "Data:" and tokens[1] == "y":
            in_data = True
    return [certified[i] for i in range(len(certified))], rows


def design(rows, k):
    """The k predictor columns (texts) and y of each row: the data's own
    columns, or the powers x, x^2, ..., x^k of a single x (each power exact,
    then rounded to the nearest double and written with 17 digits)."""
    table = []
    for row in rows:
        y, xs = row[0], row[1:]
        if len(xs) == 1 and k > 1:
            x = Fraction(xs[0])
            xs = [xs[0]] + ["%.17g" % float(x ** p) for p in range(2, k + 1)]
        assert len(xs) == k, "a data row does not match the model"
        table.append((xs, y))
    return table


def correlation_route(table, k):
    """Intercept and coefficients in double precision by the program's route:
    means, standard deviations, the correlation matrix of the predictors, its
    inverse (Gauss-Jordan with partial pivoting) and the standardised
    coefficients."""
    n = len(table)
    x = [[float(t) for t in xs] for xs, _ in table]
    y = [float(t) for _, t in table]
    mean = [sum(r[j] for r in x) / n for j in range(k)]
    ssq = [sum((r[j] - mean[j]) ** 2 for r in x) for j in range(k)]
    sd = [math.sqrt(s / (n - 1)) for s in ssq]
    corr = [[sum((r[i] - mean[i]) * (r[j] - mean[j]) for r in x) / (sd[i] * sd[j] * (n - 1))
             for j in range(k)] for i in range(k)]
    inv = invert(corr)
    ybar = sum(y) / n
    sy = math.sqrt(sum((v - ybar) ** 2 for v in y) / (n - 1))
    ry = [sum((x[i][j] - mean[j]) * (y[i] - ybar) for i in range(n)) / (sd[j] * sy * (n - 1))
          for j in range(k)]
    beta = [sum(ry[l] * inv[l][j] for l in range(k)) for j in range(k)]
    b = [sy / sd[j] * beta[j] for j in range(k)]
    return [ybar - sum(b[j] * mean[j] for j in range(k))] + b


def invert(a):
    n = len(a)
    m = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        pivot = m[c][c]
        if pivot == 0:
            return [[math.nan] * n for _ in range(n)]
        m[c] = [v / pivot for v in m[c]]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c]
                m[r] = [v - f * w for v, w in zip(m[r], m[c])]
    return [row[n:] for row in m]


def householder_qr(table, k):
    """Least-squares intercept and coefficients in double precision by a
    Householder QR factorisation of [1 x1 ... xk]."""
    a = [[1.0] + [float(t) for t in xs] for xs, _ in table]
    y = [float(t) for _, t in table]
    n, p = len(a), k + 1
    for c in range(p):
        norm = math.sqrt(sum(a[r][c] ** 2 for r in range(c, n)))
        if norm == 0:
            return [math.nan] * p
        alpha = -norm if a[c][c] > 0 else norm
        v = [0.0] * n
        v[c] = a[c][c] - alpha
        for r in range(c + 1, n):
            v[r] = a[r][c]
        vv = sum(t * t for t in v[c:])
        for j in range(c, p):
            s = sum(v[r] * a[r][j] for r in range(c, n)) * 2 / vv
            for r in range(c, n):
                a[r][j] -= s * v[r]
        s = sum(v[r] * y[r] for r in range(c, n)) * 2 / vv
        for r in range(c, n):
            y[r] -= s * v[r]
    b = [0.0] * p
    for c in reversed(range(p)):
        b[c] = (y[c] - sum(a[c][j] * b[j] for j in range(c + 1, p))) / a[c][c]
    return b


def sorvreg(bindir, work, table, k):
    text = "%d,%d\n" % (k, len(table)) + "".join(",".join(xs) + "," + y + "\n" for xs, y in table)
    run(os.path.join(bindir, "sorvreg"), work, {"regin.csv": text})
    program = list_values(os.path.join(work, "regout.csv"))
    assert len(program) == k + 1, "regout.csv holds %d values" % len(program)
    return program


def coefficients_and_intercept(values, certified):
    return ["%.1f" % min(lre(v, c) for v, c in zip(values[1:], certified[1:])),
            "%.1f" % lre(values[0], certified[0])]


def regression_row(name, bindir, work):
    certified, rows = read_nist(name)
    k = len(certified) - 1
    table = design(rows, k)
    worst = lambda values: min(lre(v, c) for v, c in zip(values, certified))
    return ([name, str(k), str(len(table))] +
            coefficients_and_intercept(sorvreg(bindir, work, table, k), certified) +
            ["%.1f" % worst(correlation_route(table, k)),
             "%.1f" % worst(householder_qr(table, k))])


# --------------------------------------------------------------------- trend

def hp_exact(y, lam):
    """The trend t minimising sum (y - t)^2 + lam * sum (second differences of
    t)^2, exactly: (I + lam D'D) t = y, solved in rationals by elimination on
    the band of five diagonals."""
    n = len(y)
    # Row i of I + lam D'D as a dict column -> value.
    dd = [dict() for _ in range(n)]
    for r in range(n - 2):  # the r-th second difference t[r] - 2 t[r+1] + t[r+2]
        coef = {r: 1, r + 1: -2, r + 2: 1}
        for i, ci in coef.items():
            for j, cj in coef.items():
                dd[i][j] = dd[i].get(j, 0) + ci * cj
    a = [{j: Fraction(lam * v) + (1 if i == j else 0) for j, v in dd[i].items()} for i in range(n)]
    for i in range(n):
        a[i].setdefault(i, Fraction(1))
    b = list(y)
    for i in range(n):
        for r in range(i + 1, min(n, i + 3)):
            if i in a[r]:
                f = a[r][i] / a[i][i]
                for j, v in a[i].items():
                    if j >= i:
                        a[r][j] = a[r].get(j, 0) - f * v
                b[r] -= f * b[i]
    t = [Fraction(0)] * n
    for i in reversed(range(n)):
        s = b[i] - sum(v * t[j] for j, v in a[i].items() if j > i)
        t[i] = s / a[i][i]
    return t


def hp_rows(bindir, work, wanted):
    with open(os.path.join(ROOT, "examples", "sorvhpfilt", "sorvextin.csv")) as f:
        lines = f.read().split()
    n = int(lines[0].split(",")[1])
    texts = [v.rstrip(",") for v in lines[1:1 + n]]
    y = [Fraction(v) for v in texts]
    rows = []
    for lam in HP_LAMBDAS:
        label = "US real GDP, lambda " + lam
        if wanted and label not in wanted:
            continue
        run(os.path.join(bindir, "sorvhpfilt"), work,
            {"sorvextin.csv": "1,%d,%s\n" % (n, lam) + "\n".join(texts) + "\n"})
        trend = list_values(os.path.join(work, "sorvextout.csv"))
        assert len(trend) == n
        exact = hp_exact(y, Fraction(lam))
        # The file holds 9 significant digits: how many values are the exact
        # trend so rounded, and the smallest LRE.
        same = sum(v == float("%.9g" % float(e)) for v, e in zip(trend, exact))
        rows.append([label, str(n), "%d of %d" % (same, n),
                     "%.1f" % min(lre(v, e) for v, e in zip(trend, exact))])
    return rows


# ---------------------------------------------------------------- components

def jacobi(a):
    """Eigenvalues (descending) and unit eigenvectors (columns) of a symmetric
    matrix, by cyclic Jacobi rotations in double precision."""
    n = len(a)
    a = [row[:] for row in a]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30:
            break
        for p in range(n):
            for q in range(p + 1, n):
                if a[p][q] == 0:
                    continue
                theta = (a[q][q] - a[p][p]) / (2 * a[p][q])
                t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1))
                c = 1 / math.sqrt(t * t + 1)
                s = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p], a[k][q] = c * akp - s * akq, s * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k], a[q][k] = c * apk - s * aqk, s * apk + c * aqk
                for k in range(n):
                    vkp, vkq = v[k][p], v[k][q]
                    v[k][p], v[k][q] = c * vkp - s * vkq, s * vkp + c * vkq
    order = sorted(range(n), key=lambda i: -a[i][i])
    return [a[i][i] for i in order], [[v[k][i] for k in range(n)] for i in order]


def components_row(bindir, work):
    with open(os.path.join(ROOT, "examples", "sorvfactor", "factorin.csv")) as f:
        text = f.read()
    lines = text.split()
    m, n = (int(t) for t in lines[0].split(","))
    x = [[float(t) for t in line.split(",")[:m]] for line in lines[1:1 + n]]
    run(os.path.join(bindir, "sorvfactor"), work, {"factorin.csv": text})

    mean = [sum(r[j] for r in x) / n for j in range(m)]
    sd = [math.sqrt(sum((r[j] - mean[j]) ** 2 for r in x) / (n - 1)) for j in range(m)]
    corr = [[sum((r[i] - mean[i]) * (r[j] - mean[j]) for r in x) / (sd[i] * sd[j] * (n - 1))
             for j in range(m)] for i in range(m)]
    values, vectors = jacobi(corr)

    with open(os.path.join(work, "factorlog.csv")) as f:
        log = f.read().split("\n")
    start = next(i for i, line in enumerate(log) if line.strip() == "EIGEN VALUES")
    printed = [float(t) for line in log[start + 1:] for t in line.split()][:m]
    # The log prints the eigenvalues with 4 decimals: how many are the
    # reference so rounded.
    same = sum(p == float("%.4f" % v) for p, v in zip(printed, values))

    # Each component's intercept and weights; a component's sign is the
    # eigen routine's choice, so the reference takes the sign of the program's.
    out = list_values(os.path.join(work, "factorout.csv"))
    assert len(out) == m * (m + 1)
    worst = CAP
    for k in range(m):
        got = out[k * (m + 1):(k + 1) * (m + 1)]
        w = [vectors[k][i] / (math.sqrt(values[k]) * sd[i]) for i in range(m)]
        if sum(g * r for g, r in zip(got[1:], w)) < 0:
            w = [-t for t in w]
        c = -sum(w[i] * mean[i] for i in range(m))
        worst = min([worst] + [lre(g, r) for g, r in zip(got, [c] + w)])
    return ["USArrests", str(m), str(n), "%d of %d" % (same, m), "%.1f" % worst]


# ---------------------------------------------------------------- the tables

TABLES = [
    ("regression",
     ["data set", "k", "n", "sorvreg, coefficients", "sorvreg, intercept",
      "double, same route", "double, QR"]),
    ("trend", ["series", "n", "values equal to the exact trend rounded to 9 digits",
               "smallest LRE"]),
    ("components",
     ["data", "m", "n", "eigenvalues equal to the reference rounded to 4 decimals",
      "smallest LRE in factorout.csv"]),
]


def measure(bindir, wanted):
    tables = {"regression": [], "trend": [], "components": []}
    with tempfile.TemporaryDirectory() as work:
        for name in NIST_SETS:
            if not wanted or name in wanted:
                tables["regression"].append(regression_row(name, bindir, work))
        tables["trend"] = hp_rows(bindir, work, wanted)
        if not wanted or "USArrests" in wanted:
            tables["components"].append(components_row(bindir, work))
    return tables


def markdown(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def page_rows(path):
    """Every table row of a Markdown page, by its first cell."""
    rows = {}
    with open(path) as f:
        for line in f:
            if line.startswith("|") and not line.startswith("|---"):
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                rows[cells[0]] = cells
    return rows


def check(tables, path):
    published = page_rows(path)
    bad = 0
    for kind, rows in tables.items():
        for row in rows:
            page = published.get(row[0])
            if page is None:
                print("%s: no row for %s in %s" % (kind, row[0], path))
                bad += 1
                continue
            for head, got, want in zip(dict(TABLES)[kind], row, page):
                same = got == want
                try:
                    same = same or abs(float(got) - float(want)) <= 0.05
                except ValueError:
                    pass
                if not same:
                    print("%s, %s, %s: measured %s, the page says %s" % (kind, row[0], head, got, want))
                    bad += 1
            if len(page) != len(row):
                print("%s, %s: the page has %d cells, the measure %d" % (kind, row[0], len(page), len(row)))
                bad += 1
    count = sum(len(rows) for rows in tables.values())
    if count == 0:
        print("nothing measured")
        return 1
    if bad == 0:
        print("ok: %d rows measured agree with %s" % (count, path))
    return 1 if bad else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"),
                        help="the folder of the programs (default: build/bin)")
    parser.add_argument("--check", metavar="PAGE", help="compare with the tables of PAGE")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    tables = measure(os.path.abspath(args.bin), set(args.cases))
    if args.check:
        return check(tables, args.check)
    for kind, head in TABLES:
        if tables[kind]:
            print(markdown(head, tables[kind]))
            print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
