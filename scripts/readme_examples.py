#!/usr/bin/env python3
"""Runs the zavcalc-cli examples of a Markdown read-me through an installed command.

  readme_examples.py README.md BIN_DIR

Every ```console block is a shell session: a line "$ COMMAND" is run by bash in a
scratch folder, with BIN_DIR first on the PATH and the C locale, and must print the
lines after it (up to the next "$ " line or the block's end), to the letter. Two
commands are the session's own: "$ cat FILE" followed by lines makes FILE of those
lines, and "$ echo $?" must print the status of the command before it. Any other
command must run zavcalc-cli, or it is reported as not checked. Exit status 1 on any
failure, or when the read-me shows no example.
"""
import os
import re
import subprocess
import sys
import tempfile


def sessions(text):
    for block in re.findall(r"^```console\n(.*?)^```", text, re.MULTILINE | re.DOTALL):
        steps = []
        for line in block.split("\n")[:-1]:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
        yield steps


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    readme, bin_dir = argv[1], os.path.abspath(argv[2])
    name = readme
    env = {"PATH": f"{bin_dir}:/usr/bin:/bin", "LC_ALL": "C.UTF-8", "HOME": os.environ.get("HOME", "/")}
    failures = examples = 0
    for steps in sessions(open(readme, encoding="utf-8").read()):
        with tempfile.TemporaryDirectory() as folder:
            status = None
            for command, shown in steps:
                cat = re.fullmatch(r"cat (\S+)", command)
                if cat:
                    with open(os.path.join(folder, cat[1]), "w", encoding="utf-8") as f:
                        f.write("".join(line + "\n" for line in shown))
                    continue
                if command == "echo $?":
                    if [str(status)] != shown:
                        print(f"FAIL: {name}: the status is {status}, not {shown}")
                        failures += 1
                    continue
                if not re.search(r"(^|\| )zavcalc-cli\b", command):
                    print(f"FAIL: {name}: an example runs '{command}', which is not checked")
                    failures += 1
                    continue
                run = subprocess.run(["bash", "-c", command], capture_output=True, timeout=60,
                                     env=env, cwd=folder)
                status = run.returncode
                answer = run.stdout.decode("utf-8", errors="replace")
                examples += 1
                if answer != "".join(line + "\n" for line in shown):
                    print(f"FAIL: {name}: '{command}' prints {answer!r} (status {status}, "
                          f"{run.stderr.decode(errors='replace').strip()!r}), not {shown!r}")
                    failures += 1
    if examples == 0:
        print(f"FAIL: {name} shows no example")
        failures += 1
    if not failures:
        print(f"ok: the {examples} examples of {name} print what it shows")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
