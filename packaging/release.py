#!/usr/bin/env python3
"""Gathers a release into one folder, with its checksums.

  release.py version CHANGELOG
      Prints the release's versions, one per line: the Debian package's (the
      changelog's top entry, 1.0~b-1), the one every other artefact is named with
      (1.0b, as the About box shows it) and npm's (1.0.0-b: npm takes only three
      numbers and a pre-release tag); then the release time in seconds since 1970
      (the top entry's date), which is SOURCE_DATE_EPOCH for every step.

  release.py gather --source-dir DIR --out DIR --deb DEB --windows-zip ZIP
                    --page DIR --node-cli JS
      Into --out, which it empties first: the Debian package and the Windows zip as
      they are; zavcalc-web-VERSION.zip, the page folder ready for a static host;
      zavcalc-VERSION.html, the one-file page (web/portable.py); the npm package
      zavcalc-cli-NPMVERSION.tgz made by `npm pack`; and SHA256SUMS over them all.

The same inputs give the same bytes: zip entries are sorted and carry the release
time, and npm pack writes fixed times and modes of its own (the staged files get
fixed modes too, whatever the umask).
"""
import argparse
import email.utils
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "windows"))
from make_zip import render_manual  # noqa: E402  (the Windows zip's manual, the same text)


def fail(message):
    sys.exit(f"release.py: {message}")


def versions(changelog):
    with open(changelog, encoding="utf-8") as f:
        lines = f.read().split("\n")
    top = re.match(r"^\S+ \(([^)]+)\)", lines[0])
    if not top:
        fail(f"{changelog}: no version on the first line")
    debian = top[1]
    upstream = debian.rsplit("-", 1)[0]
    shown = upstream.replace("~", "")
    parts = re.fullmatch(r"(\d+(?:\.\d+){0,2})~?([a-z][a-z0-9.]*)?", upstream)
    if not parts:
        fail(f"{changelog}: no npm version for {upstream}")
    numbers = parts[1].split(".")
    npm = ".".join(numbers + ["0"] * (3 - len(numbers))) + (f"-{parts[2]}" if parts[2] else "")
    trailer = next((line for line in lines if line.startswith(" -- ")), None)
    if trailer is None:
        fail(f"{changelog}: no trailer line")
    when = email.utils.parsedate_to_datetime(trailer.split("  ", 1)[1].strip())
    return debian, shown, npm, int(when.timestamp())


def zip_folder(folder, output, top, when, extra=None):
    """The files of FOLDER (and EXTRA, name to bytes) under TOP/, sorted, at WHEN."""
    files = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
             if os.path.isfile(os.path.join(folder, name))}
    files.update(extra or {})
    date_time = when.timetuple()[:6]
    with zipfile.ZipFile(output, "w") as archive:
        entry = zipfile.ZipInfo(top + "/", date_time)
        entry.external_attr = (0o40755 << 16) | 0x10
        archive.writestr(entry, b"")
        for name in sorted(files):
            entry = zipfile.ZipInfo(f"{top}/{name}", date_time)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o100644 << 16
            archive.writestr(entry, files[name], compresslevel=9)


def npm_package(args, shown, npm, out):
    """Stages the tool for Node and packs it with npm pack; returns the tarball's name."""
    source = args.source_dir
    with tempfile.TemporaryDirectory() as stage:
        def put(name, data, mode=0o644):
            path = os.path.join(stage, name)
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, mode)

        program = open(args.node_cli, "rb").read()
        # npm links the bin entry as a command; the first line says what runs it.
        put("zavcalc-cli.js", b"#!/usr/bin/env node\n" + program, 0o755)
        put("zavcalc-cli.1", open(os.path.join(source, "cli", "zavcalc-cli.1"), "rb").read())
        put("zavcalc-cli.txt", render_manual(os.path.join(source, "cli", "zavcalc-cli.1")).encode())
        put("LICENSE", open(os.path.join(source, "LICENSE"), "rb").read())
        put("LICENSES.txt", open(os.path.join(source, "web", "LICENSES.txt"), "rb").read())
        readme = open(os.path.join(HERE, "npm", "README.md"), encoding="utf-8").read()
        put("README.md", readme.replace("@VERSION@", shown).replace("@NPM_VERSION@", npm).encode())
        manifest = {
            "name": "zavcalc-cli",
            "version": npm,
            "description": "The Zav! offset calculator on the command line: positions to simulator "
                           "coordinates, and offset positions at a bearing and a distance",
            "keywords": ["zav", "flight simulator", "scenery", "coordinates", "offset"],
            "license": "MIT",
            "bin": {"zavcalc-cli": "zavcalc-cli.js"},
            "man": ["zavcalc-cli.1"],
            "files": ["zavcalc-cli.js", "zavcalc-cli.1", "zavcalc-cli.txt", "LICENSES.txt"],
            "engines": {"node": ">=18"},
        }
        put("package.json", (json.dumps(manifest, indent=2) + "\n").encode())
        run = subprocess.run(["npm", "pack", "--json", "--pack-destination", os.path.abspath(out)],
                             cwd=stage, capture_output=True, text=True,
                             env=dict(os.environ, npm_config_update_notifier="false",
                                      npm_config_fund="false", npm_config_audit="false"))
        if run.returncode != 0:
            fail(f"npm pack failed: {run.stderr}")
        return json.loads(run.stdout)[0]["filename"]


def sums(out):
    names = sorted(n for n in os.listdir(out) if n != "SHA256SUMS")
    with open(os.path.join(out, "SHA256SUMS"), "w", encoding="ascii", newline="\n") as f:
        for name in names:
            with open(os.path.join(out, name), "rb") as g:
                f.write(f"{hashlib.sha256(g.read()).hexdigest()}  {name}\n")
    return names


def gather(args):
    changelog = os.path.join(args.source_dir, "packaging", "changelog")
    debian, shown, npm, epoch = versions(changelog)
    when = email.utils.parsedate_to_datetime(email.utils.formatdate(epoch))
    for given, want in ((args.deb, f"_{debian}_"), (args.windows_zip, f"-{shown}-")):
        if want not in os.path.basename(given):
            fail(f"{given} is not of version {want.strip('_-')}, the changelog's")
    os.environ["SOURCE_DATE_EPOCH"] = str(epoch)
    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    for given in (args.deb, args.windows_zip):
        shutil.copyfile(given, os.path.join(args.out, os.path.basename(given)))
    headers = open(os.path.join(HERE, "web", "_headers"), "rb").read()
    zip_folder(args.page, os.path.join(args.out, f"zavcalc-web-{shown}.zip"), f"zavcalc-web-{shown}",
               when, {"_headers": headers})
    subprocess.run([sys.executable, os.path.join(args.source_dir, "web", "portable.py"),
                    "--page", args.page, "--out", os.path.join(args.out, f"zavcalc-{shown}.html")],
                   check=True, stdout=subprocess.DEVNULL)
    npm_package(args, shown, npm, args.out)
    for name in sums(args.out):
        print(f"{os.path.getsize(os.path.join(args.out, name)):>10}  {name}")
    print(f"and SHA256SUMS, in {args.out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    version = commands.add_parser("version")
    version.add_argument("changelog")
    g = commands.add_parser("gather")
    for name in ("source-dir", "out", "deb", "windows-zip", "page", "node-cli"):
        g.add_argument("--" + name, required=True)
    args = parser.parse_args()
    if args.command == "version":
        print("\n".join(str(v) for v in versions(args.changelog)))
    else:
        gather(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
