#!/usr/bin/env python3
"""Parts of scripts/package-check.sh that are easier in Python.

  package_check.py icons TREE SOURCE_DIR
      Every hicolor icon in the unpacked package TREE is the drawing it comes from,
      pixel for pixel: 16x16 is ui/resources/MAINICON-16.xpm; 32, 48, 64, 128 and 256
      are ui/resources/MAINICON.xpm enlarged by nearest neighbour (output pixel (x, y)
      is drawing pixel (x * 32 // size, y * 32 // size)), so no pixel is a blend.
      Reads PNG and XPM itself, so it does not trust the tool that wrote them.

  package_check.py cli PROGRAM TABLE
      Runs every case of the known-answer TABLE (testing/known_answers.tsv) through
      PROGRAM in one batch, in order, and compares each output line with its answer.
"""
import re
import struct
import subprocess
import sys
import zlib

ICON_ID = "io.github.zavcalc.ZavCalc"


def read_xpm(path):
    """The drawing as rows of (r, g, b, a) tuples."""
    strings = re.findall(r'"([^"]*)"', open(path, encoding="ascii").read())
    width, height, ncolours, cpp = map(int, strings[0].split()[:4])
    colours = {}
    for line in strings[1 : 1 + ncolours]:
        key, keys_and_values = line[:cpp], line[cpp:].split()
        value = keys_and_values[keys_and_values.index("c") + 1]
        if value.lower() == "none":
            colours[key] = (0, 0, 0, 0)
        else:
            colours[key] = tuple(int(value[i : i + 2], 16) for i in (1, 3, 5)) + (255,)
    rows = strings[1 + ncolours : 1 + ncolours + height]
    assert len(rows) == height and all(len(r) == width * cpp for r in rows), path
    return [[colours[r[x * cpp : (x + 1) * cpp]] for x in range(width)] for r in rows]


def read_png(path):
    """8-bit RGB, RGBA or palette PNG (not interlaced) as rows of (r, g, b, a)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, palette, alpha = 8, b"", None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
    if depth != 8 or interlace or ctype not in (2, 3, 6):
        raise ValueError(f"{path}: PNG kind not read here (depth {depth}, type {ctype})")
    channels = {2: 3, 3: 1, 6: 4}[ctype]
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if ctype == 6:
            rows.append([tuple(line[x * 4 : x * 4 + 4]) for x in range(width)])
        elif ctype == 2:
            rows.append([tuple(line[x * 3 : x * 3 + 3]) + (255,) for x in range(width)])
        else:
            rows.append([palette[i] + ((alpha[i],) if i < len(alpha) else (255,)) for i in line])
    return rows


def same_pixel(p, q):
    # Fully transparent pixels match whatever colour they carry.
    return p == q or (p[3] == 0 and q[3] == 0)


def check_icons(tree, source_dir):
    drawing = read_xpm(f"{source_dir}/ui/resources/MAINICON.xpm")
    small = read_xpm(f"{source_dir}/ui/resources/MAINICON-16.xpm")
    side = len(drawing)
    failures = 0
    for size in (16, 32, 48, 64, 128, 256):
        path = f"{tree}/usr/share/icons/hicolor/{size}x{size}/apps/{ICON_ID}.png"
        try:
            image = read_png(path)
        except (OSError, ValueError) as error:
            print(f"FAIL: icon {size}x{size}: {error}")
            failures += 1
            continue
        if size == 16:
            expected = small
        else:
            expected = [[drawing[y * side // size][x * side // size] for x in range(size)]
                        for y in range(size)]
        if len(image) != size or any(len(row) != size for row in image):
            print(f"FAIL: icon {size}x{size} is {len(image[0])}x{len(image)}")
            failures += 1
            continue
        wrong = [(x, y) for y in range(size) for x in range(size)
                 if not same_pixel(image[y][x], expected[y][x])]
        if wrong:
            x, y = wrong[0]
            print(f"FAIL: icon {size}x{size}: {len(wrong)} pixels are not the drawing's, "
                  f"first ({x}, {y}) {image[y][x]} instead of {expected[y][x]}")
            failures += 1
        else:
            print(f"ok: icon {size}x{size} is its drawing pixel for pixel")
    return failures


def check_cli(program, table):
    cases = []
    for line in open(table, encoding="utf-8").read().split("\n"):
        if not line or line.startswith("#"):
            continue
        entry, expected = line.split("\t=>\t")
        cases.append((entry.split("\t", 1)[0], entry.split("\t", 1)[1], expected))
    batch = "".join(command + "\n" for _, command, _ in cases)
    run = subprocess.run([program], input=batch.encode(), capture_output=True, timeout=60,
                         env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
    if run.returncode not in (0, 1):
        print(f"FAIL: {program} exited with {run.returncode}: {run.stderr.decode(errors='replace')}")
        return 1
    answers = run.stdout.decode("utf-8", errors="replace").split("\n")
    if answers and answers[-1] == "":
        answers.pop()
    failures = 0
    if len(answers) != len(cases):
        print(f"FAIL: {len(cases)} lines in, {len(answers)} lines out of {program}")
        failures += 1
    failed_conversion = False
    for (name, command, expected), answer in zip(cases, answers):
        # The tool's own tests hold each message to the letter; here an error case
        # only has to be answered as an error. In a batch an offset after a failed
        # conversion fails too, whatever the table (which keeps the window's rule)
        # expects.
        held = failed_conversion and command.startswith("offset")
        if command.startswith("convert"):
            failed_conversion = expected.startswith("ERROR: ")
        if expected.startswith("ERROR: ") or held:
            good = answer.startswith("ERROR: ")
        else:
            good = answer == expected
        if not good:
            print(f"FAIL: zavcalc-cli, {name}: {answer!r} instead of {expected!r}")
            failures += 1
    conversions = sum(1 for _, command, expected in cases
                      if command.startswith("convert") and not expected.startswith("ERROR"))
    if conversions == 0:
        print(f"FAIL: no conversion with an answer in {table}")
        failures += 1
    if not failures:
        print(f"ok: the packaged zavcalc-cli gives all {len(cases)} known answers "
              f"({conversions} conversions)")
    return failures


def main(argv):
    if len(argv) == 4 and argv[1] == "icons":
        return 1 if check_icons(argv[2], argv[3]) else 0
    if len(argv) == 4 and argv[1] == "cli":
        return 1 if check_cli(argv[2], argv[3]) else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
