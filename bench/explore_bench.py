#!/usr/bin/env python3
"""The exploration benchmark: for each planted difference of the test
engine's "factuur" mode, how many derived inputs until RekenBatch --explore
first finds it, and how many candidates it takes to shrink it to its known
minimal shape, over 20 seeds (median and worst).

The planted differences (release B is a copy of the test engine named
*-B.dll): B adds a cent to the total when a line's amount is above 1000 and
there are at least three lines; B crashes when a line's count is negative.
The stored inputs show neither.

Usage: explore_bench.py --wine-exec WINE_EXEC PREFIX ARCH --bin BIN_DIR
                        --work DIR [--seeds N] [--inputs N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import xml.etree.ElementTree as ET

SEEDS = {
    "klein.xml": '<?xml version="1.0" encoding="UTF-8"?>\n<a rekentest="factuur">\n'
                 '  <regel bedrag="12.50" aantal="2"/>\n  <regel bedrag="7.25" aantal="1"/>\n</a>\n',
    "groot.xml": '<?xml version="1.0"?><a rekentest="factuur"><regel bedrag="100.00" aantal="3"/>'
                 '<regel bedrag="5.00"/><regel bedrag="0.99" aantal="4"/><regel bedrag="20.00" aantal="1"/></a>',
}
# Each planted difference: its signature, its folder under found\ and the
# known minimal shape of its input.
PLANTED = [
    ("differ: /factuur/@totaal", "differ-factuur-totaal", "a[rekentest] regel[bedrag] regel regel"),
    ("B fails: CRASH", "b-fails-crash", "a[rekentest] regel[aantal]"),
]
FOUND = re.compile(r"^FOUND    (.*?)  \((\d+) of (\d+) inputs, first at (\d+); shrunk in (\d+) candidates")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def shape(path):
    """The root's name and attributes, then its children's, in any order."""
    def one(e):
        return e.tag + ("[" + ",".join(sorted(e.attrib)) + "]" if e.attrib else "")

    root = ET.parse(path).getroot()
    return " ".join([one(root)] + sorted((one(c) for c in root), reverse=True))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine-exec", nargs=3, required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--inputs", type=int, default=1000)
    args = ap.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    cases = os.path.join(args.work, "cases")
    engines = os.path.join(args.work, "engines")
    os.makedirs(cases)
    os.makedirs(engines)
    for name, text in SEEDS.items():
        with open(os.path.join(cases, name), "w", encoding="utf-8") as f:
            f.write(text)
    dll = os.path.join(args.bin, "RekenTest.dll")
    shutil.copy(dll, os.path.join(engines, "RekenTest.dll"))
    shutil.copy(dll, os.path.join(engines, "RekenTest-B.dll"))

    first = {p[0]: [] for p in PLANTED}
    calls = {p[0]: [] for p in PLANTED}
    rate = {p[0]: [] for p in PLANTED}
    missed = {p[0]: 0 for p in PLANTED}
    wrong_shape = {p[0]: 0 for p in PLANTED}
    for seed in range(1, args.seeds + 1):
        out = os.path.join(args.work, "out%d" % seed)
        cmd = list(args.wine_exec) + [os.path.join(args.bin, "RekenBatch.exe"), "Dov", windows_path(cases),
                                      "--dll", windows_path(os.path.join(engines, "RekenTest.dll")),
                                      "--against", windows_path(os.path.join(engines, "RekenTest-B.dll")),
                                      "--out", windows_path(out), "--explore", str(args.inputs),
                                      "--seed", str(seed), "-j", "2"]
        run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        text = run.stdout.decode("utf-8", "replace")
        with open(os.path.join(args.work, "seed%d.log" % seed), "wb") as log:
            log.write(run.stdout + b"\n--- stderr\n" + run.stderr)
        seen = {}
        for line in text.splitlines():
            m = FOUND.match(line)
            if m:
                seen[m.group(1)] = (int(m.group(2)), int(m.group(3)), int(m.group(4)), int(m.group(5)))
        for signature, folder, minimal in PLANTED:
            if signature not in seen:
                missed[signature] += 1
                continue
            hits, tried, at, shrink = seen[signature]
            first[signature].append(at)
            calls[signature].append(shrink)
            rate[signature].append(hits / tried)
            if shape(os.path.join(out, "found", folder, "case.xml")) != minimal:
                wrong_shape[signature] += 1
        print("seed %d: %s" % (seed, ", ".join("%s first at %d, %d calls" % (s, v[2], v[3])
                                                for s, v in sorted(seen.items()))), flush=True)
    print()
    print("| Planted difference | share of derived inputs that hit it | derived inputs until found (median, worst) "
          "| candidates to shrink (median, worst) | not found | other shape |")
    print("|---|---|---|---|---|---|")
    ok = True
    for signature, _, _ in PLANTED:
        f, c = first[signature], calls[signature]
        if not f:
            print("| %s | - | - | - | %d | - |" % (signature, missed[signature]))
            ok = False
            continue
        print("| `%s` | %.1f %% | %d, %d | %d, %d | %d | %d |" % (
            signature, 100 * statistics.mean(rate[signature]), statistics.median(f), max(f),
            statistics.median(c), max(c), missed[signature], wrong_shape[signature]))
        ok = ok and missed[signature] == 0 and wrong_shape[signature] == 0 and max(f) <= 1000 and max(c) <= 300
    print()
    print("targets (found within 1,000 derived inputs, shrunk to the minimal shape in at most 300 calls): %s"
          % ("met" if ok else "NOT met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
