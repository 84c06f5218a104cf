"""Serves the page's folder on 127.0.0.1 only, with the headers the page
needs: its own content security policy, read from its index.html, sent as a
header too, with frame-ancestors 'none' added (a policy in a meta element
cannot forbid framing), the cross-origin isolation that lets it break lines
on threads, and files that the browser must check again before
it uses its cached copy, so that a rebuilt page is never mixed with an old
module or model. The page's own files, the module and the models go
compressed to a browser that takes gzip: the models of every language are
several times smaller so, and a visitor on a slow line waits that much less.

Only what lies in the folder is served: no listing of a folder, no symlink
that leads out of it, a 400 for a path that is not one (bad percent
escapes, NUL or other control characters) and for a Host that is not this
computer's own name, so that a web site whose name was pointed at 127.0.0.1
cannot read the page through the browser. A connection that sends nothing
for a while is closed, and a fixed pool of threads answers, so that idle or
slow clients cannot take up the machine.

Usage: serve.py FOLDER PORT    (scripts/serve runs it; the browser tests
import it and call start)
"""

import concurrent.futures
import functools
import gzip
import html.parser
import http
import http.server
import io
import os
import sys
import threading
import urllib.parse

# Seconds a connection may stay silent, in the middle of a request or
# before one, before it is closed.
IDLE_TIMEOUT = 10
# Threads that answer requests, and connections accepted but not yet
# answered that may wait for one; beyond those a connection is closed at
# once.
WORKERS = 16
WAITING = 256
# Connections the system holds before the server accepts them: a page
# loads its module, workers and models in one burst.
BACKLOG = 128
# The names of this computer that a request's Host may give, with or without
# a port.
LOOPBACK_HOSTS = {"127.0.0.1", "localhost", "[::1]"}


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

    timeout = IDLE_TIMEOUT

    def __init__(self, *args, policy, quiet, roots, isolated=True, **kwargs):
        self.policy = policy
        self.isolated = isolated
        self.quiet = quiet
        self.roots = roots
        super().__init__(*args, **kwargs)

    def parse_request(self):
        if not super().parse_request():
            return False
        host = self.headers.get("Host", "")
        name = host.rsplit(":", 1)[0] if not host.endswith("]") else host
        if name.lower() not in LOOPBACK_HOSTS:
            self.send_error(http.HTTPStatus.BAD_REQUEST, "Host is not this computer")
            return False
        return True

    def send_head(self):
        path = urllib.parse.urlsplit(self.path).path
        try:
            decoded = urllib.parse.unquote(path, errors="strict")
        except UnicodeDecodeError:
            decoded = None
        if (decoded is None or not decoded.startswith("/") or "\\" in decoded
                or any(ord(c) < 0x20 or ord(c) == 0x7F for c in decoded)):
            self.send_error(http.HTTPStatus.BAD_REQUEST, "Malformed path")
            return None
        real = os.path.realpath(self.translate_path(self.path))
        if not any(os.path.commonpath([real, root]) == root for root in self.roots):
            self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
            return None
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

    def list_directory(self, path):
        self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
        return None

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Cache-Control", "no-cache")
        if self.isolated:
            # Cross-origin isolated, the page may share memory with threads,
            # which break a long text's lines on every core; it loads
            # nothing from elsewhere that these would stop.
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        if not self.quiet:
            super().log_message(format, *args)


class PooledServer(http.server.HTTPServer):
    """Answers each connection in a thread of a fixed pool."""

    request_queue_size = BACKLOG

    def __init__(self, address, handler):
        super().__init__(address, handler)
        self.pool = concurrent.futures.ThreadPoolExecutor(WORKERS, thread_name_prefix="serve")
        self.waiting = threading.BoundedSemaphore(WORKERS + WAITING)

    def process_request(self, request, client_address):
        if not self.waiting.acquire(blocking=False):
            self.shutdown_request(request)
            return
        self.pool.submit(self.answer, request, client_address)

    def answer(self, request, client_address):
        try:
            self.finish_request(request, client_address)
        except Exception:  # noqa: BLE001 (reported as socketserver does, and the server goes on)
            self.handle_error(request, client_address)
        finally:
            self.shutdown_request(request)
            self.waiting.release()

    def handle_error(self, request, client_address):
        # A client that has gone before its answer is no fault of the server.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)

    def server_close(self):
        super().server_close()
        self.pool.shutdown(wait=False, cancel_futures=True)


def make_server(folder, port=0, quiet=False, policy_folder=None, isolated=True):
    """An HTTP server for `folder` on 127.0.0.1:`port` (0: any free port). The
    policy comes from `policy_folder` (default: `folder`) when the page lies
    below the folder served; symlinks may lead into that folder too. Not
    `isolated`, it serves the page as a server without the cross-origin
    headers would."""
    roots = [os.path.realpath(each) for each in {folder, policy_folder or folder}]
    handler = functools.partial(PageHandler, directory=folder, quiet=quiet, roots=roots,
                                policy=page_policy(policy_folder or folder), isolated=isolated)
    return PooledServer(("127.0.0.1", port), handler)


def start(folder, quiet=True, policy_folder=None, isolated=True):
    """Serves `folder` from a background thread; returns the server (shut it
    down when done) and its address."""
    server = make_server(folder, quiet=quiet, policy_folder=policy_folder, isolated=isolated)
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
