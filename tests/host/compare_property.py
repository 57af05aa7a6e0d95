#!/usr/bin/env python3
"""RekenBatch's comparison against an independent one, over random pairs.

Makes a few hundred cases for the test engine's "kopie" mode (the output is the
input's document inside <kopie>), each with an expected file that is the same
document changed at random: comments, processing instructions, CDATA, character
references and blanks put in, texts changed, parts dropped or repeated, an
entity of a DTD. RekenBatch runs them all; then each case's verdict must be
what Python's canonical XML (C14N 2.0, texts stripped, comments and processing
instructions left out) says of the expected file and the output file on disk.

Usage: compare_property.py --emulator WINE_EXEC PREFIX ARCH --bin BIN_DIR
                           --work DIR [--count N] [--seed N]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

WORDS = ["a", "b", "x y", "1.5", "12,50", "\u00e9t\u00e9", "\u20ac", "p&amp;q", "&lt;", "z"]
BLANKS = [" ", "  ", "\n", "\n  ", "\t"]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def random_content(rng, depth):
    """A list of tokens: the content of an element."""
    tokens = []
    for _ in range(rng.randint(0, 5)):
        kind = rng.random()
        if kind < 0.45:
            tokens.append(rng.choice(WORDS))
        elif kind < 0.6:
            tokens.append(rng.choice(BLANKS))
        elif kind < 0.7:
            tokens.append("<!--c-->")
        elif kind < 0.75:
            tokens.append("<?k v?>")
        elif depth < 3:
            name = rng.choice(["e", "f", "regel"])
            attrs = ""
            if rng.random() < 0.5:
                attrs = ' n="%s"' % rng.choice(["1", "2", " 1", "x y"])
            if rng.random() < 0.3:
                attrs += ' m="%s"' % rng.choice(["3", "4"])
            inner = random_content(rng, depth + 1)
            tokens.append("<%s%s>" % (name, attrs))
            tokens.extend(inner)
            tokens.append("</%s>" % name)
    return tokens


def mutate(rng, tokens):
    """The same content, changed in one to three places."""
    out = list(tokens)
    for _ in range(rng.randint(1, 3)):
        at = rng.randint(0, len(out))
        kind = rng.random()
        texts = [i for i, t in enumerate(out) if not t.startswith("<")]
        if kind < 0.1:
            out.insert(at, "<!--m-->")
        elif kind < 0.2 and texts:
            # Into a text, beside a blank: the pieces must not be trimmed one by one.
            i = rng.choice(texts)
            split = out[i].find(" ")
            if split >= 0:
                cut = split + rng.randint(0, 1)
                out[i] = out[i][:cut] + rng.choice(["<!--m-->", "<?m?>"]) + out[i][cut:]
        elif kind < 0.3:
            out.insert(at, "<?m?>")
        elif kind < 0.45:
            out.insert(at, rng.choice(BLANKS))
        elif kind < 0.55 and texts:
            i = rng.choice(texts)
            if "&" not in out[i] and out[i].strip():
                out[i] = "<![CDATA[" + out[i] + "]]>"
        elif kind < 0.62 and texts:
            i = rng.choice(texts)
            if "&" not in out[i]:
                out[i] = out[i].replace("a", "&#97;").replace("x", "&e;")
        elif kind < 0.8 and texts:
            i = rng.choice(texts)
            out[i] = out[i] + rng.choice(["", " ", "q", " q"])
        elif kind < 0.9 and texts:
            i = rng.choice(texts)
            del out[i]
        elif texts:
            i = rng.choice(texts)
            out.insert(i, out[i])
    return out


def canonical(path):
    """C14N 2.0 of the document's root element, comments and processing
    instructions dropped (ElementTree's parser leaves them out), texts stripped."""
    with open(path, "rb") as f:
        root = ET.fromstring(f.read())
    return ET.canonicalize(ET.tostring(root, encoding="unicode"), strip_text=True)


def make_cases(rng, folder, count):
    for n in range(count):
        tokens = random_content(rng, 0)
        body = "".join(tokens)
        name = "p%03d" % n
        with open(os.path.join(folder, name + ".xml"), "w", encoding="utf-8") as f:
            f.write('<a rekentest="kopie">' + body + "</a>")
        expected = "".join(mutate(rng, tokens)) if rng.random() < 0.7 else body
        doctype = '<!DOCTYPE kopie [<!ENTITY e "x">]>\n' if "&e;" in expected else ""
        with open(os.path.join(folder, name + ".expected.xml"), "w", encoding="utf-8") as f:
            f.write(doctype + '<kopie><a rekentest="kopie">' + expected + "</a></kopie>")


def verdicts(junit):
    """Case name -> True when RekenBatch passed it."""
    out = {}
    for case in ET.parse(junit).getroot().iter("testcase"):
        out[case.get("name")] = len(list(case)) == 0
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", nargs=3, required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("COMPARE_SEED", "20261217")))
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    folder = os.path.join(args.work, "cases")
    os.makedirs(folder)
    rng = random.Random(args.seed)
    make_cases(rng, folder, args.count)

    run = list(args.emulator)
    dll = windows_path(os.path.join(args.bin, "RekenTest.dll"))
    subprocess.run(run + ["regsvr32", "/s", dll], check=True, stdin=subprocess.DEVNULL)
    junit = os.path.join(args.work, "report.junit")
    batch = windows_path(os.path.join(args.bin, "RekenBatch.exe"))
    with open(os.path.join(args.work, "console.txt"), "wb") as console:
        done = subprocess.run(run + [batch, "Zep", windows_path(folder), "-j", "2", "--junit", windows_path(junit)],
                              stdout=console, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    if done.returncode not in (0, 1):
        print("RekenBatch ended with %d; see %s" % (done.returncode, args.work))
        return 1

    passed = verdicts(junit)
    disagree = 0
    equal = 0
    for n in range(args.count):
        name = "p%03d" % n
        output = os.path.join(folder, name + "_out.xml")
        expected = os.path.join(folder, name + ".expected.xml")
        same = os.path.exists(output) and canonical(output) == canonical(expected)
        equal += same
        if passed.get(name + ".xml") != same:
            disagree += 1
            if disagree <= 5:
                print("%s: RekenBatch %s, canonical XML %s" % (name, "passed" if passed.get(name + ".xml") else
                                                               "failed", "equal" if same else "different"))
                for path in (expected, output):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        print("  %s: %s" % (os.path.basename(path), f.read()))
    print("seed %d: %d pairs, %d equal, %d different; RekenBatch disagrees on %d"
          % (args.seed, args.count, equal, args.count - equal, disagree))
    # Both verdicts must be well represented, or the pairs prove little.
    if equal < args.count // 5 or args.count - equal < args.count // 5:
        print("too few pairs of one kind")
        return 1
    return 1 if disagree else 0


if __name__ == "__main__":
    sys.exit(main())
