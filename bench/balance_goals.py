#!/usr/bin/env python3
"""Reads bench_balance tables and counts what the shipped levels aim for.

    bench/balance_goals.py TABLE... [--table 1,5,6,10,20,30,40,last]

  - random wins on Classic and Blitz records other than easy 1-5;
  - the casual and the relaxed player's wins on easy level 1 of every mode
    (the relaxed one, a first-time player, should win 8 in 10 or more; Joker's
    one level is its whole quick game; bench_balance --real plays the same
    levels in the game program itself);
  - order breaks: a win count that rises from an easier difficulty to a
    harder one at the same level, or from one level to the next within a
    difficulty, by more than the noise of two samples of N games allows.
    A rise counts when it is more than N/20 games and more than twice the
    standard error of the difference of two binomial rates at their pooled
    rate (at N = 100 and a pooled rate of a half: 15 games or more).

--table also prints wins (random/casual/good/relaxed, of the table's games)
and casual's mean time at the given levels for every mode and difficulty, as
a Markdown table. Tables of three personas (before the relaxed player came)
are read too.
"""

import math
import re
import sys

ROW = re.compile(r"^(\w+)\s+(easy|medium|hard)\s+(\d+)((?:\s+\|\s*\d+/\d+\s+[\d.]+){3,4})\s*$")
CELL = re.compile(r"(\d+)/(\d+)\s+([\d.]+)")
PERSONAS = ("random", "casual", "good", "relaxed")
DIFFS = ("easy", "medium", "hard")


def read(paths):
    # (mode, diff) -> {level: ((wins, games, time) per persona)}
    table = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = ROW.match(line)
                if not m:
                    continue
                g = m.groups()
                cells = tuple((int(w), int(n), float(t)) for w, n, t in CELL.findall(g[3]))
                table.setdefault((g[0], g[1]), {})[int(g[2])] = cells
    return table


def is_break(low, high):
    """True when `high` (wins, games) rises above `low` beyond the noise."""
    (a, n), (b, m) = low, high
    if b <= a or n != m:
        return False
    pooled = (a + b) / (n + m)
    se = math.sqrt(max(pooled * (1 - pooled), 1e-12) * 2 / n) * n
    return b - a > n / 20 and b - a > 2 * se


def main():
    args = sys.argv[1:]
    picks = None
    if "--table" in args:
        i = args.index("--table")
        picks = args[i + 1].split(",")
        del args[i:i + 2]
    table = read(args)
    modes = []
    for mode, _ in table:
        if mode not in modes:
            modes.append(mode)

    for mode in modes:
        random_wins = games = 0
        where = []
        for diff in DIFFS:
            for level, cells in sorted(table.get((mode, diff), {}).items()):
                if diff == "easy" and level <= 5:
                    continue
                random_wins += cells[0][0]
                games += cells[0][1]
                if cells[0][0]:
                    where.append(f"{diff} L{level}: {cells[0][0]}")
        if mode in ("Classic", "Blitz") or random_wins:
            print(f"{mode}: random wins above easy L5: {random_wins} of {games}"
                  + (f" ({', '.join(where)})" if where else ""))
        easy1 = table.get((mode, "easy"), {}).get(1)
        if easy1:
            print(f"{mode}: casual wins easy L1: {easy1[1][0]}/{easy1[1][1]}")
            if len(easy1) > 3:
                relaxed = easy1[3]
                short = " (short of 8 in 10)" if relaxed[0] * 10 < relaxed[1] * 8 else ""
                print(f"{mode}: relaxed wins easy L1: {relaxed[0]}/{relaxed[1]}{short}")
        breaks = []
        for p, persona in enumerate(PERSONAS):
            if not any(len(c) > p for rows in table.values() for c in rows.values()):
                continue
            for d in range(2):
                low = table.get((mode, DIFFS[d]), {})
                high = table.get((mode, DIFFS[d + 1]), {})
                for level in sorted(set(low) & set(high)):
                    if is_break(low[level][p][:2], high[level][p][:2]):
                        breaks.append(f"{persona} L{level} {DIFFS[d]} {low[level][p][0]} < "
                                      f"{DIFFS[d + 1]} {high[level][p][0]}")
            for diff in DIFFS:
                rows = table.get((mode, diff), {})
                for level in sorted(rows):
                    if level + 1 in rows and is_break(rows[level][p][:2], rows[level + 1][p][:2]):
                        breaks.append(f"{persona} {diff} L{level} {rows[level][p][0]} < "
                                      f"L{level + 1} {rows[level + 1][p][0]}")
        print(f"{mode}: order breaks: {len(breaks)}")
        for b in breaks:
            print(f"    {b}")
        drifts = []
        for p, persona in enumerate(PERSONAS):
            if not any(len(c) > p for rows in table.values() for c in rows.values()):
                continue
            for diff in DIFFS:
                rows = table.get((mode, diff), {})
                lowest = None
                for level in sorted(rows):
                    cell = rows[level][p][:2]
                    if lowest and is_break(lowest[1], cell):
                        drifts.append(f"{persona} {diff} L{level} {cell[0]} over L{lowest[0]} "
                                      f"{lowest[1][0]}")
                    if lowest is None or cell[0] < lowest[1][0]:
                        lowest = (level, cell)
        print(f"{mode}: slow rises: {len(drifts)}")
        for d in drifts:
            print(f"    {d}")

    if picks:
        print()
        print("| mode diff | " + " | ".join(f"L{p}" for p in picks) + " |")
        print("|---|" + "---|" * len(picks))
        for mode in modes:
            for diff in DIFFS:
                rows = table.get((mode, diff), {})
                if not rows:
                    continue
                cells = []
                for p in picks:
                    level = max(rows) if p == "last" else int(p)
                    c = rows.get(level)
                    if not c:
                        cells.append("")
                        continue
                    label = f"L{level} " if p == "last" else ""
                    wins = "/".join(str(cell[0]) for cell in c)
                    cells.append(f"{label}{wins} {c[1][2]:.0f}s")
                print(f"| {mode} {diff} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
