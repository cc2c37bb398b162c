#!/usr/bin/env python3
"""Makes the one-file page: the built page folder folded into a single HTML file.

    portable.py --page build/web --out zavcalc-VERSION.html

Everything the page loads goes inside: its scripts, the WebAssembly module (base64,
handed to the module as its wasmBinary, so nothing is fetched), the style sheet with
its font, the icon and the About box's picture (data: addresses), and the licences (a
text block, readable in the page's source). The file works opened from a disk, with no
network. What only a served page can do is left out: the service worker (offline
copies) and the web app manifest (installing as an app).

The page's own files are read as the build wrote them, so a change to the page flows
into this file; a reference to a file of the folder that is not folded in stops the
build rather than leaving a page that breaks on a disk. The same folder gives the
same bytes.
"""
import argparse
import base64
import os
import re
import sys

# Links a single file has no use for: the manifest and the touch icon are for
# installing as an app, the preload is for a font that is already inside.
DROPPED_LINKS = {"manifest", "apple-touch-icon", "preload"}
# The files the page folder holds only for what is dropped.
UNUSED_FILES = {"sw.js", "manifest.webmanifest", "icon-512.png"}
MEDIA_TYPES = {".png": "image/png", ".woff2": "font/woff2", ".svg": "image/svg+xml",
               ".wasm": "application/wasm"}


def fail(message):
    sys.exit(f"portable.py: {message}")


def bare(name):
    # The served page names each file with its build ("zavcalc.css?v=..."); the folder
    # holds it under its plain name.
    return name.split("?", 1)[0]


def data_address(folder, name):
    kind = MEDIA_TYPES.get(os.path.splitext(name)[1])
    if kind is None:
        fail(f"no media type for {name}")
    with open(os.path.join(folder, name), "rb") as f:
        return f"data:{kind};base64,{base64.b64encode(f.read()).decode('ascii')}"


def read_text(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


def script_block(text, name):
    # An inline script ends at the first "</script", whatever the quotes around it.
    if re.search(r"</script", text, re.IGNORECASE):
        fail(f"{name} holds '</script', which would end its inline block")
    return f"<script>\n{text}\n</script>"


def style_block(folder, name, used):
    css = read_text(folder, name)

    def inline(match):
        used.add(bare(match[1]))
        return f'url("{data_address(folder, bare(match[1]))}")'
    css = re.sub(r'url\("([^":)]+)"\)', inline, css)
    if re.search(r"</style", css, re.IGNORECASE):
        fail(f"{name} holds '</style'")
    return f"<style>\n{css}\n</style>"


# The module asks for its WebAssembly file by name; here it is given the bytes instead.
CORE_BYTES = """<script>
(() => {
  const text = atob('%s');
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  const create = createZavCalcCore;
  createZavCalcCore = (settings = {}) => create({ wasmBinary: bytes, ...settings });
})();
</script>"""


NOTE = ("<!-- The one-file copy of the page (web/portable.py): it works opened from a disk,\n"
        "     with no network. What only a served page does is left out: it has no service\n"
        "     worker and no web app manifest, so it cannot be installed as an app. -->\n")


def fold(folder):
    page = read_text(folder, "index.html")
    used = {"index.html"}
    scripts = []

    def link(match):
        tag = match[0]
        rel = re.search(r'\brel="([^"]+)"', tag)[1]
        written = re.search(r'\bhref="([^"]+)"', tag)[1]
        href = bare(written)
        used.add(href)
        if rel in DROPPED_LINKS:
            return ""
        if rel == "stylesheet":
            return style_block(folder, href, used)
        if rel == "icon":
            return tag.replace(f'href="{written}"', f'href="{data_address(folder, href)}"')
        if rel == "license":
            text = read_text(folder, href)
            if re.search(r"</script", text, re.IGNORECASE):
                fail(f"{href} holds '</script'")
            return f'<script type="text/plain" id="licences" title="{href}">\n{text}</script>'
        fail(f"no rule for <link rel=\"{rel}\">")

    def script(match):
        name = bare(match[1])
        used.add(name)
        scripts.append(script_block(read_text(folder, name), name))
        if name == "zavcalc-core.js":
            used.add("zavcalc-core.wasm")
            with open(os.path.join(folder, "zavcalc-core.wasm"), "rb") as f:
                scripts.append(CORE_BYTES % base64.b64encode(f.read()).decode("ascii"))
        return ""

    def image(match):
        name = bare(match[1])
        used.add(name)
        return f'src="{data_address(folder, name)}"'

    page = re.sub(r"<link [^>]*>\n?", link, page)
    # The deferred scripts run, in order, once the document is parsed: inline at the
    # end of the body they do the same.
    page = re.sub(r'<script src="([^"]+)"(?: integrity="[^"]*")? defer></script>\n?', script, page)
    # The module's bytes come with it (CORE_BYTES): the page fetches no WebAssembly file.
    page, emptied = re.subn(r'("wasm": ?)"[^"]*"', r'\1""', page, count=1)
    if not emptied:
        fail("index.html names no WebAssembly file in its build data")
    page = re.sub(r'\bsrc="(?!data:)([^"]+)"', image, page)
    page = page.replace("</body>", "\n".join(scripts) + "\n</body>", 1)
    # The page's script reads this to know it carries everything with it.
    page, marked = re.subn(r"<html\b", '<html data-one-file="true"', page, count=1)
    if not marked:
        fail("index.html has no <html> tag")
    page = page.replace("<body>\n", "<body>\n" + NOTE, 1)

    left = re.findall(r'\b(?:src|href)="(?!data:|#|https?:|mailto:)([^"]+)"', page)
    if left:
        fail(f"still refers to files of the folder: {', '.join(sorted(set(left)))}")
    unused = sorted(set(os.listdir(folder)) - used - UNUSED_FILES)
    if unused:
        fail(f"files of the page that are not folded in: {', '.join(unused)}")
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the built page folder (build/web)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    page = fold(args.page)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)
    print(f"Made {args.out} ({os.path.getsize(args.out)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
