#!/usr/bin/env python3
"""Serves a folder of static files at http://127.0.0.1:PORT/ until Ctrl+C.

    serve.py DIR [--port 8080] [--quiet] [--cache-control VALUE] [--headers FILE]...

Python's own server, with the content types the page needs (WebAssembly must be
application/wasm for the browser to compile it while it loads) and no caching by the
browser, so a rebuilt page is fetched again (the service worker keeps the offline copy).

--headers FILE sends the headers of a host's _headers file (the form Netlify and
Cloudflare Pages read: a path, "/" for the top of the folder, "*" for any text, then
indented "Name: value" lines) over those above, so the tests see what such a host
sends; given twice, the second file's rules come after the first's.

--cache-control sends another Cache-Control header, as a host may ("max-age=600").
"""
import argparse
import fnmatch
import functools
import http.server
import sys


def read_headers(path):
    """[(pattern, [(name, value), ...]), ...] from a _headers file."""
    rules = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        text = line.rstrip("\n")
        if not text.strip() or text.lstrip().startswith("#"):
            continue
        if not text[0].isspace():
            rules.append((text.strip(), []))
        elif rules and ":" in text:
            name, value = text.split(":", 1)
            rules[-1][1].append((name.strip(), value.strip()))
        else:
            sys.exit(f"serve.py: {path}:{number}: not a path nor a header under one")
    return rules


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".woff2": "font/woff2",
        ".js": "text/javascript",
    }

    def send_head(self):
        # Always the whole file: the server's dates have one-second steps, so a file
        # rebuilt within the second it was first served would look unchanged.
        del self.headers["If-Modified-Since"]
        return super().send_head()

    def send_header(self, keyword, value):
        # The host's rules replace what this server would send under the same name.
        if keyword.lower() in self.replaced:
            return
        super().send_header(keyword, value)

    def end_headers(self):
        chosen = {"cache-control": ("Cache-Control", self.server.cache_control)}
        path = self.path.split("?", 1)[0]
        for pattern, headers in self.server.header_rules:
            if fnmatch.fnmatchcase(path, pattern):
                chosen.update({name.lower(): (name, value) for name, value in headers})
        for name, value in chosen.values():
            super().send_header(name, value)
        super().end_headers()

    @property
    def replaced(self):
        path = self.path.split("?", 1)[0]
        return {name.lower() for pattern, headers in self.server.header_rules
                if fnmatch.fnmatchcase(path, pattern) for name, _ in headers}

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that stops a download it no longer needs (a page left, a worker's
        # install dropped) closes the connection: nothing went wrong here.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--headers", action="append", default=[], metavar="FILE",
                        help="a host's _headers file to send the headers of")
    parser.add_argument("--cache-control", default="no-cache")
    args = parser.parse_args()
    server = Server(
        ("127.0.0.1", args.port), functools.partial(Handler, directory=args.folder))
    server.quiet = args.quiet
    server.header_rules = [rule for path in args.headers for rule in read_headers(path)]
    server.cache_control = args.cache_control
    print(f"ZavCalc: http://127.0.0.1:{server.server_address[1]}/  (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
