"""The page's server (web/serve.py) on a small folder of its own: what it
serves, what it refuses, and that idle or many clients cannot take it up.

    serve_test.py
"""

import http.client
import os
import socket
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import serve  # noqa: E402 (web/serve.py, found through the path above)

PAGE = (b'<!DOCTYPE html><html><head><meta http-equiv="Content-Security-Policy" '
        b'content="default-src \'none\'"></head><body>page</body></html>\n')


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temporary = tempfile.TemporaryDirectory(prefix="caesar-serve-")
        top = cls.temporary.name
        cls.folder = os.path.join(top, "site")
        os.makedirs(os.path.join(cls.folder, "sub"))
        with open(os.path.join(cls.folder, "index.html"), "wb") as file:
            file.write(PAGE)
        with open(os.path.join(cls.folder, "sub", "file.txt"), "wb") as file:
            file.write(b"inside\n")
        with open(os.path.join(top, "secret.txt"), "wb") as file:
            file.write(b"outside\n")
        os.symlink(os.path.join(top, "secret.txt"), os.path.join(cls.folder, "out.txt"))
        os.symlink(top, os.path.join(cls.folder, "up"))
        os.symlink(os.path.join(cls.folder, "sub", "file.txt"), os.path.join(cls.folder, "in.txt"))
        # Short enough that the idle cases end soon.
        cls.timeout = serve.PageHandler.timeout
        serve.PageHandler.timeout = 1
        cls.server, url = serve.start(cls.folder)
        cls.port = cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        serve.PageHandler.timeout = cls.timeout
        cls.temporary.cleanup()

    def get(self, path, host=None):
        """The status and body of a GET of `path` sent as it is."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            connection.putrequest("GET", path, skip_host=True)
            connection.putheader("Host", f"127.0.0.1:{self.port}" if host is None else host)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def test_files_in_the_folder_are_served(self):
        for path, body in [("/", PAGE), ("/index.html", PAGE), ("/sub/file.txt", b"inside\n"),
                           ("/in.txt", b"inside\n"), ("/sub/file.txt?x=1", b"inside\n"),
                           ("/sub/%66ile.txt", b"inside\n")]:
            with self.subTest(path=path):
                self.assertEqual(self.get(path), (200, body))

    def test_the_page_is_cross_origin_isolated_unless_asked_not_to_be(self):
        isolation = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}
        plain, _ = serve.start(self.folder, isolated=False)
        try:
            for port, expected in ((self.port, isolation), (plain.server_address[1], {})):
                with self.subTest(isolated=bool(expected)):
                    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                    try:
                        connection.request("GET", "/sub/file.txt")
                        response = connection.getresponse()
                        response.read()
                        self.assertEqual({name: response.headers[name] for name in isolation if response.headers[name]},
                                         expected)
                    finally:
                        connection.close()
        finally:
            plain.shutdown()
            plain.server_close()

    def test_only_loopback_host_names(self):
        for host, status in [("localhost", 200), (f"localhost:{self.port}", 200),
                             ("LOCALHOST", 200), ("127.0.0.1", 200), ("[::1]:8000", 200),
                             ("example.com", 400), (f"example.com:{self.port}", 400),
                             ("127.0.0.1.example.com", 400), ("localhost.", 400), ("", 400)]:
            with self.subTest(host=host):
                self.assertEqual(self.get("/", host=host)[0], status)

    def test_malformed_paths_are_bad_requests(self):
        for path in ["/%00", "/index.html%00", "/sub/%00/file.txt", "/%ff", "/%c3", "/a%01b",
                     "/sub%5cfile.txt", "/%7f"]:
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], 400)

    def test_nothing_outside_the_folder_and_no_listings(self):
        for path in ["/out.txt", "/up/secret.txt", "/up/", "/sub/", "/sub", "/../secret.txt",
                     "/%2e%2e/secret.txt", "/missing"]:
            with self.subTest(path=path):
                status, body = self.get(path)
                self.assertIn(status, (301, 404))
                self.assertNotIn(b"outside", body)
                self.assertNotIn(b"file.txt", body)

    def test_an_idle_connection_is_closed(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as idle:
            idle.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            # The server closes it, with or without a response: reading
            # then ends instead of waiting for the socket's own timeout.
            while idle.recv(4096):
                pass

    def test_many_idle_connections_take_a_bounded_number_of_threads(self):
        before = threading.active_count()
        idle = []
        try:
            for _ in range(3 * serve.WORKERS):
                connection = socket.create_connection(("127.0.0.1", self.port), timeout=30)
                connection.sendall(b"GET / HTTP/1.1\r\n")
                idle.append(connection)
            # Every one is accepted before the count is read.
            time.sleep(0.5)
            self.assertLessEqual(threading.active_count(), before + serve.WORKERS)
            # A request behind them is still answered, once they time out.
            self.assertEqual(self.get("/sub/file.txt"), (200, b"inside\n"))
        finally:
            for connection in idle:
                connection.close()

    def test_the_listen_backlog_holds_a_burst(self):
        self.assertGreaterEqual(self.server.request_queue_size, 128)


if __name__ == "__main__":
    unittest.main()
