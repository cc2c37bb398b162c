#!/usr/bin/env python3
"""Makes the zip of zavcalc-cli for Windows users.

  make_zip.py --output ZIP --version VERSION --program EXE --strip STRIP
              --manual PAGE.1 --licence LICENSE --readme README.txt --changelog CHANGELOG

The zip holds one folder, zavcalc-cli-VERSION/, with the stripped program, its manual
page rendered as plain text, the licence and the read-me (@VERSION@ replaced). The
text files get CRLF line ends, which every Windows editor shows right.

The same inputs give the same bytes: every entry and the program's own header carry
the date of the release (the top entry of the changelog), and the entries are sorted.
"""
import argparse
import email.utils
import os
import subprocess
import sys
import tempfile
import zipfile


def release_time(changelog):
    """The date of the changelog's top entry, from its trailer line."""
    for line in open(changelog, encoding="utf-8"):
        if line.startswith(" -- "):
            stamp = line.split("  ", 1)[1].strip()
            return email.utils.parsedate_to_datetime(stamp)
    raise SystemExit(f"make_zip.py: no trailer line in {changelog}")


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def render_manual(page):
    # Plain ASCII: no bold or underline by overstriking or escape sequences (-P-cbou),
    # no words broken at line ends (-rHY=0).
    run = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", "-rHY=0", page],
                         capture_output=True, check=False)
    if run.returncode != 0 or run.stderr:
        raise SystemExit(f"make_zip.py: groff failed on {page}: {run.stderr.decode(errors='replace')}")
    text = run.stdout.decode("ascii")
    # groff pads the page with blank lines above and below.
    return "\n".join(line.rstrip() for line in text.strip("\n").split("\n")) + "\n"


def main():
    parser = argparse.ArgumentParser()
    for name in ("output", "version", "program", "strip", "manual", "licence", "readme",
                 "changelog"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()

    when = release_time(args.changelog)
    folder = f"zavcalc-cli-{args.version}/"
    with tempfile.TemporaryDirectory() as scratch:
        program = os.path.join(scratch, "zavcalc-cli.exe")
        # strip writes the time it runs into the PE header unless SOURCE_DATE_EPOCH
        # names one.
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(int(when.timestamp())))
        subprocess.run([args.strip, "--strip-all", "-o", program, args.program], env=env,
                       check=True)
        readme = open(args.readme, encoding="utf-8").read().replace("@VERSION@", args.version)
        files = {
            "LICENSE.txt": crlf(open(args.licence, encoding="utf-8").read()),
            "README.txt": crlf(readme),
            "zavcalc-cli.exe": open(program, "rb").read(),
            "zavcalc-cli.txt": crlf(render_manual(args.manual)),
        }

    date_time = when.timetuple()[:6]
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    partial = args.output + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        entry = zipfile.ZipInfo(folder, date_time)
        entry.external_attr = (0o40755 << 16) | 0x10  # a folder, to Unix and to Windows
        archive.writestr(entry, b"")
        for name in sorted(files):
            entry = zipfile.ZipInfo(folder + name, date_time)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = (0o100755 if name.endswith(".exe") else 0o100644) << 16
            archive.writestr(entry, files[name], compresslevel=9)
    os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
