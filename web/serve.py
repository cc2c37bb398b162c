#!/usr/bin/env python3
"""Serves a folder of static files at http://127.0.0.1:PORT/ until Ctrl+C.

    serve.py DIR [--port 8080] [--quiet] [--cache-control VALUE]

Python's own server, with the content types the page needs (WebAssembly must be
application/wasm for the browser to compile it while it loads) and no caching by the
browser, so a rebuilt page is fetched again (the service worker keeps the offline copy).
--cache-control sends another Cache-Control header, as a host may ("max-age=600").
"""
import argparse
import functools
import http.server
import sys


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

    def end_headers(self):
        self.send_header("Cache-Control", self.server.cache_control)
        super().end_headers()

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--cache-control", default="no-cache")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", args.port), functools.partial(Handler, directory=args.folder))
    server.quiet = args.quiet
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
