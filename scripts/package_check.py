#!/usr/bin/env python3
"""Parts of scripts/package-check.sh that are easier in Python.

  package_check.py icons TREE SOURCE_DIR
      Every hicolor icon in the unpacked package TREE is the drawing it comes from,
      pixel for pixel: 16x16 is ui/resources/MAINICON-16.xpm; 32, 48, 64, 128 and 256
      are ui/resources/MAINICON.xpm enlarged by nearest neighbour (output pixel (x, y)
      is drawing pixel (x * 32 // size, y * 32 // size)), so no pixel is a blend.
      Reads PNG and XPM itself, so it does not trust the tool that wrote them.

  package_check.py cli PROGRAM TABLE [LAUNCHER...]
      Runs every case of the known-answer TABLE (testing/known_answers.tsv) through
      PROGRAM in one batch, in order, and compares each output line with its answer
      (picker texts written as the letters the window reads them as).
      With a LAUNCHER (wine64), PROGRAM runs under it.

  package_check.py winzip ZIP FOLDER LICENCE
      Unpacks the Windows zip into FOLDER after checking its entries: one folder
      zavcalc-cli-VERSION/ (the version of the zip's name) holding exactly the
      program, its manual as text, the licence and the read-me, in that sorted order.
      The text files are plain text with CRLF line ends, the licence is LICENCE's
      text, and the manual is rendered, not the page's source.

  package_check.py readme README PROGRAM LAUNCHER...
      Runs the examples of the Windows read-me as cmd would: a line "C:\...> type
      FILE" followed by lines gives FILE those lines, and a line "C:\...>
      zavcalc-cli ARGUMENTS" must print the lines after it, to the letter.

  package_check.py winnames PROGRAM LAUNCHER...
      File names and labels outside ASCII: Greek, Cyrillic and German. PROGRAM reads
      a file so named with --input-file, as it reads the same lines from its
      standard input; a missing one is named as typed in its message; redirected
      output is the label's UTF-8 bytes; and on a console (Wine's, on a
      pseudo-terminal) the label and the message show their own letters.
      Under Wine the names are given with a UTF-8 locale (C.UTF-8): with the C
      locale's ASCII, Wine itself clears the top bit of every byte of the command
      line and cannot map such a name to the file system, before the program runs.
"""
import os
import pty
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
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


def run_env():
    # The C locale's full stop; a Wine prefix, when the program runs under Wine.
    env = {"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}
    env.update({k: os.environ[k] for k in ("WINEPREFIX", "WINEDEBUG") if k in os.environ})
    return env


def tool_command(command):
    """The table's command as the tool takes it for the same meaning. The window
    compares a picker's text with "N", "S" or "W" as it is ("n" is south there); the
    tool reads lower case as capitals and refuses other texts. So each picker text
    becomes the letter the window reads it as; the blank items "" and " " stay."""
    fields = command.split("\t")

    def letter(i, kept, otherwise):
        if fields[i] not in ("", " "):
            fields[i] = kept if fields[i] == kept else otherwise

    if fields[0] == "convert":
        dms = fields[1] == "dms"
        letter(5 if dms else 4, "N", "S")
        letter(9 if dms else 7, "W", "E")
    elif fields[0] == "offset" and len(fields) == 5:
        letter(4, "S", "N")
    return "\t".join(fields)


def check_cli(program, table, launcher=()):
    cases = []
    for line in open(table, encoding="utf-8").read().split("\n"):
        if not line or line.startswith("#"):
            continue
        entry, expected = line.split("\t=>\t")
        cases.append((entry.split("\t", 1)[0], tool_command(entry.split("\t", 1)[1]), expected))
    batch = "".join(command + "\n" for _, command, _ in cases)
    run = subprocess.run([*launcher, program], input=batch.encode(), capture_output=True,
                         timeout=60, env=run_env())
    shown = os.path.basename(program) + "".join(f" under {os.path.basename(l)}" for l in launcher)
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
            print(f"FAIL: {shown}, {name}: {answer!r} instead of {expected!r}")
            failures += 1
    conversions = sum(1 for _, command, expected in cases
                      if command.startswith("convert") and not expected.startswith("ERROR"))
    if conversions == 0:
        print(f"FAIL: no conversion with an answer in {table}")
        failures += 1
    if not failures:
        print(f"ok: the packaged {shown} gives all {len(cases)} known answers "
              f"({conversions} conversions)")
    return failures


WINDOWS_FILES = ("LICENSE.txt", "README.txt", "zavcalc-cli.exe", "zavcalc-cli.txt")


def check_winzip(path, dest, licence):
    match = re.fullmatch(r"zavcalc-cli-([0-9][0-9A-Za-z.]*)-windows-x86_64\.zip",
                         os.path.basename(path))
    if not match:
        print(f"FAIL: {path} is not named zavcalc-cli-VERSION-windows-x86_64.zip")
        return 1
    folder = f"zavcalc-cli-{match[1]}/"
    expected = [folder] + [folder + name for name in WINDOWS_FILES]
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        if names != expected:
            print(f"FAIL: the zip holds {names}, not {expected}")
            return 1
        broken = archive.testzip()
        if broken:
            print(f"FAIL: {broken} in the zip is damaged")
            return 1
        archive.extractall(dest)
    failures = 0
    texts = {}
    for name in WINDOWS_FILES:
        if not name.endswith(".txt"):
            continue
        data = open(os.path.join(dest, folder, name), "rb").read()
        controls = sorted({c for c in data if (c < 32 and c not in b"\t\r\n") or c == 127})
        try:
            texts[name] = data.decode("utf-8")
        except UnicodeDecodeError as error:
            print(f"FAIL: {name} is not UTF-8: {error}")
            failures += 1
        if not data.endswith(b"\r\n") or b"\n" in data.replace(b"\r\n", b"") or \
                b"\r" in data.replace(b"\r\n", b""):
            print(f"FAIL: {name} does not end every line with CRLF")
            failures += 1
        if controls:
            print(f"FAIL: {name} holds control bytes {[hex(c) for c in controls]}")
            failures += 1
    own = open(licence, encoding="utf-8").read().replace("\n", "\r\n")
    if texts.get("LICENSE.txt") != own:
        print(f"FAIL: LICENSE.txt is not the text of {licence}")
        failures += 1
    manual = texts.get("zavcalc-cli.txt", "")
    if re.search(r"^[.']", manual, re.M) or not all(
            f"\r\n{heading}\r\n" in manual for heading in ("NAME", "SYNOPSIS", "OPTIONS")):
        print("FAIL: zavcalc-cli.txt is not the manual page rendered as text")
        failures += 1
    if f"zavcalc-cli {match[1]} " not in texts.get("README.txt", ""):
        print(f"FAIL: README.txt does not name zavcalc-cli {match[1]}")
        failures += 1
    if not failures:
        print(f"ok: the zip holds {folder} with {', '.join(WINDOWS_FILES)}; "
              "the texts have CRLF line ends")
    return failures


def check_readme(readme, program, launcher):
    lines = open(readme, encoding="utf-8").read().replace("\r\n", "\n").split("\n")
    prompt = re.compile(r"^\s*C:\\[^>]*> (.*)$")
    examples, failures = 0, 0
    with tempfile.TemporaryDirectory() as folder:
        i = 0
        while i < len(lines):
            command = prompt.match(lines[i])
            i += 1
            if not command:
                continue
            shown = []
            while i < len(lines) and lines[i].strip() and not prompt.match(lines[i]):
                shown.append(lines[i].strip(" "))
                i += 1
            words = command[1].split()
            if words[0] == "type" and len(words) == 2:
                with open(os.path.join(folder, words[1]), "w", encoding="utf-8") as f:
                    f.write("".join(line + "\r\n" for line in shown))
                continue
            if words[0] != "zavcalc-cli":
                print(f"FAIL: README.txt: an example runs '{command[1]}', which is not checked")
                failures += 1
                continue
            run = subprocess.run([*launcher, program, *words[1:]], capture_output=True,
                                 timeout=60, env=run_env(), cwd=folder)
            answer = run.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
            examples += 1
            if run.returncode != 0 or answer != "".join(line + "\n" for line in shown):
                print(f"FAIL: README.txt: '{command[1]}' prints {answer!r} "
                      f"(status {run.returncode}), not {shown!r}")
                failures += 1
    if examples == 0:
        print("FAIL: README.txt shows no example")
        failures += 1
    if not failures:
        print(f"ok: the read-me's {examples} examples print what it shows")
    return failures


WINDOWS_NAMES = ("Ελλάδα.txt", "Россия.txt", "Größe.txt", "Zürich Αθήνα Москва.txt")


def on_console(command, cwd):
    """What `command` shows on a console, without its control sequences and blanks:
    Wine draws its console on the pseudo-terminal with cursor moves and line wraps."""
    master, slave = pty.openpty()
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                               env=run_env(), cwd=cwd, close_fds=True)
    os.close(slave)
    shown = b""
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:  # the other side closed
            break
        if not data:
            break
        shown += data
    os.close(master)
    process.wait(timeout=60)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", shown.decode("utf-8", errors="replace"))
    return re.sub(r"\s", "", text)


def check_windows_names(program, launcher):
    failures = 0
    lines = "convert dms 51 28 40 N 0 0 5.31 W #{0}\noffset nm 90 1 #{0}\n"
    with tempfile.TemporaryDirectory() as folder:
        def run(*arguments, text=b""):
            return subprocess.run([*launcher, program, *arguments], capture_output=True,
                                  input=text, timeout=60, env=run_env(), cwd=folder)

        for name in WINDOWS_NAMES:
            label = name.removesuffix(".txt")
            text = lines.format(label).encode()
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text)
            piped = run(text=text)
            from_file = run("--input-file", name)
            if (from_file.returncode, from_file.stdout) != (0, piped.stdout) or \
                    piped.stdout.count(f"#{label}\n".encode()) != 2:
                print(f"FAIL: --input-file '{name}': status {from_file.returncode}, "
                      f"{from_file.stdout!r} {from_file.stderr!r}; from standard input "
                      f"{piped.stdout!r}")
                failures += 1
            missing = "missing " + name
            refused = run("--input-file", missing)
            wanted = f"zavcalc-cli: cannot open {missing}: "
            if refused.returncode != 2 or not refused.stderr.decode(errors="replace").startswith(wanted):
                print(f"FAIL: --input-file '{missing}': status {refused.returncode}, "
                      f"{refused.stderr!r}, not {wanted!r}...")
                failures += 1
            shown = on_console([*launcher, program, "--input-file", name], folder)
            if shown.count("#" + re.sub(r"\s", "", label)) != 2:
                print(f"FAIL: on a console, --input-file '{name}' shows {shown!r}, "
                      f"not the label #{label}")
                failures += 1
            shown = on_console([*launcher, program, "--input-file", missing], folder)
            if re.sub(r"\s", "", wanted) not in shown:
                print(f"FAIL: on a console, the message for '{missing}' is {shown!r}, "
                      f"not {wanted!r}")
                failures += 1
    if not failures:
        print(f"ok: {os.path.basename(program)} reads the files {', '.join(WINDOWS_NAMES)}, "
              "names them in its messages, and shows their letters on a console")
    return failures


def main(argv):
    if len(argv) == 4 and argv[1] == "icons":
        return 1 if check_icons(argv[2], argv[3]) else 0
    if len(argv) >= 4 and argv[1] == "cli":
        return 1 if check_cli(argv[2], argv[3], argv[4:]) else 0
    if len(argv) == 5 and argv[1] == "winzip":
        return 1 if check_winzip(argv[2], argv[3], argv[4]) else 0
    if len(argv) >= 5 and argv[1] == "readme":
        return 1 if check_readme(argv[2], argv[3], argv[4:]) else 0
    if len(argv) >= 4 and argv[1] == "winnames":
        return 1 if check_windows_names(argv[2], argv[3:]) else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
