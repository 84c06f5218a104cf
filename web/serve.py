"""Serves the page's folder on 127.0.0.1 only, with the headers the page
needs: its own content security policy, read from its index.html, sent as a
header too, with frame-ancestors 'none' added (a policy in a meta element
cannot forbid framing), and files that the browser must check again before
it uses its cached copy, so that a rebuilt page is never mixed with an old
module or model. The page's own files, the module and the models go
compressed to a browser that takes gzip: the models of every language are
several times smaller so, and a visitor on a slow line waits that much less.

Usage: serve.py FOLDER PORT    (scripts/serve runs it; the browser tests
import it and call start)
"""

import functools
import gzip
import html.parser
import http
import http.server
import io
import os
import sys
import threading


class _PolicyFinder(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.policy = None

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "meta" and (attributes.get("http-equiv") or "").lower() == "content-security-policy":
            self.policy = " ".join(attributes.get("content", "").split())


def page_policy(folder):
    """The policy of the page's meta element, with frame-ancestors 'none'."""
    finder = _PolicyFinder()
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as page:
        finder.feed(page.read())
    if not finder.policy:
        raise ValueError(f"{folder}/index.html has no content security policy")
    return finder.policy.rstrip("; ") + "; frame-ancestors 'none'"


# The files worth compressing: text, and the module's code.
COMPRESSED_SUFFIXES = (".model", ".wasm", ".js", ".html", ".css")


def accepts_gzip(accept_encoding):
    """Whether an Accept-Encoding header allows gzip (not refused by q=0)."""
    for coding in accept_encoding.split(","):
        name, _, parameters = coding.partition(";")
        if name.strip().lower() in ("gzip", "*"):
            quality = parameters.strip().lower()
            return not (quality.startswith("q=") and float(quality[2:] or 0) == 0)
    return False


@functools.lru_cache(maxsize=64)
def gzipped(path, _version):
    """The file compressed, once for each version (its time and size); with
    no time in the header, so that the same file gives the same bytes."""
    with open(path, "rb") as source:
        return gzip.compress(source.read(), compresslevel=6, mtime=0)


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".model": "application/octet-stream",
    }

    def __init__(self, *args, policy, quiet, **kwargs):
        self.policy = policy
        self.quiet = quiet
        super().__init__(*args, **kwargs)

    def send_head(self):
        path = self.translate_path(self.path)
        if not (path.endswith(COMPRESSED_SUFFIXES) and os.path.isfile(path)
                and accepts_gzip(self.headers.get("Accept-Encoding", ""))):
            return super().send_head()
        status = os.stat(path)
        body = gzipped(path, (status.st_mtime_ns, status.st_size))
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        if not self.quiet:
            super().log_message(format, *args)


def make_server(folder, port=0, quiet=False, policy_folder=None):
    """An HTTP server for `folder` on 127.0.0.1:`port` (0: any free port). The
    policy comes from `policy_folder` (default: `folder`) when the page lies
    below the folder served."""
    handler = functools.partial(PageHandler, directory=folder, quiet=quiet,
                                policy=page_policy(policy_folder or folder))
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def start(folder, quiet=True, policy_folder=None):
    """Serves `folder` from a background thread; returns the server (shut it
    down when done) and its address."""
    server = make_server(folder, quiet=quiet, policy_folder=policy_folder)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    try:
        server = make_server(folder, port)
    except OSError as error:
        sys.exit(f"serve: cannot listen on 127.0.0.1:{port}: {error.strerror}")
    print(f"Serving the page at http://127.0.0.1:{port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
