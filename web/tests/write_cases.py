#!/usr/bin/env python3
"""Writes the model cross-check's generated lines for the tool, one file per separator.

    write_cases.py --out DIR [--cases 20000] [--seed N]

DIR/cases-dot.txt and DIR/cases-comma.txt: the tool's tab-separated batch lines
(conversions and offsets chained as in the window, hostile number texts included),
split evenly between the two separators. The Node tests run them through the
WebAssembly library and the tool for Node and hold every output line against the
native tool's.
"""
import argparse
import os
import random
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "model"))
import tool_crosscheck  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--cases", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=20261216)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    for sep, name in ((b".", "dot"), (b",", "comma")):
        cases = tool_crosscheck.generate(rng, sep, args.cases // 2)
        with open(os.path.join(args.out, f"cases-{name}.txt"), "wb") as out:
            out.write(b"".join(line + b"\n" for line, _ in cases))


if __name__ == "__main__":
    main()
