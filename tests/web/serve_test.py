#!/usr/bin/env python3
"""tools/serve-web as a browser (and a bad client) meets it, on a small folder of its own:

- 200 connections at once are all answered, within 5 s in all; 128 connections wait in the
  queue while the server is held up, and are answered once it goes on;
- a client that stalls half-way through its request is cut off after the timeout;
- a compressed copy is sent to a client that takes gzip, the plain file to one that does not;
  every answer says no-cache and carries the file's date, and a current copy gets 304;
- a %00 in the path is a 400, a missing file a 404, and neither prints a traceback;
- a bad port (70000, -1, abc), a port in use and a missing folder end the server with one line
  and status 1, before the address is printed.

    serve_test.py SERVE_WEB

Prints one line per check and "N passed, N failed"; exits 1 when a check failed.
"""
import concurrent.futures
import gzip
import http.client
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

SERVE = sys.argv[1] if len(sys.argv) == 2 else None
if not SERVE:
    sys.exit("usage: serve_test.py SERVE_WEB")

passed = failed = 0


def check(name, fn):
    global passed, failed
    try:
        note = fn()
        passed += 1
        print("ok: %s%s" % (name, " (%s)" % note if note else ""))
    except Exception as e:  # an assertion, or a client call that timed out or failed
        failed += 1
        print("FAIL: %s: %s" % (name, e or type(e).__name__))


def start(folder, *args):
    proc = subprocess.Popen([SERVE, *args, folder, "0"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    line = proc.stdout.readline().strip()
    assert line.startswith("http://127.0.0.1:") and line.endswith("/"), "address " + repr(line)
    return proc, int(line.rsplit(":", 1)[1].rstrip("/"))


def stop(proc):
    proc.terminate()
    try:
        _, err = proc.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
    return err


def get(port, path, headers=None, timeout=5):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    c.request("GET", path, headers=headers or {})
    r = c.getresponse()
    body = r.read()
    c.close()
    return r, body


with tempfile.TemporaryDirectory() as folder:
    script = b"console.log('coopwell');\n" * 400
    with open(os.path.join(folder, "coopwell.js"), "wb") as f:
        f.write(script)
    with open(os.path.join(folder, "coopwell.js.gz"), "wb") as f:
        f.write(gzip.compress(script, mtime=0))
    with open(os.path.join(folder, "index.html"), "wb") as f:
        f.write(b"<!doctype html><title>coopwell</title>\n")

    server, port = start(folder, "--timeout", "1")

    def many_at_once():
        t0 = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(200) as pool:
            statuses = list(pool.map(lambda _: get(port, "/index.html", timeout=10)[0].status,
                                     range(200)))
        took = time.monotonic() - t0
        assert statuses.count(200) == 200, "answers %s" % sorted(set(statuses))
        assert took < 5, "200 requests took %.1f s" % took
        return "200 answers in %.2f s" % took
    check("200 simultaneous requests are all answered within 5 s", many_at_once)

    def queue():
        # The server stopped: only the kernel's listen queue takes connections.
        server.send_signal(signal.SIGSTOP)
        socks = []
        try:
            for _ in range(128):
                s = socket.socket()
                s.settimeout(0.5)
                try:
                    s.connect(("127.0.0.1", port))
                except OSError:
                    s.close()
                    break
                s.sendall(b"GET /index.html HTTP/1.0\r\n\r\n")
                socks.append(s)
        finally:
            server.send_signal(signal.SIGCONT)
        answered = 0
        for s in socks:
            s.settimeout(10)
            try:
                answered += s.makefile("rb").read().startswith(b"HTTP/1.0 200")
            except OSError:
                pass
            s.close()
        assert len(socks) == 128, "only %d connections were queued" % len(socks)
        assert answered == 128, "only %d of the queued requests were answered" % answered
        return "128 queued, all answered"
    check("128 connections wait in the queue of a held-up server", queue)

    def stalled():
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\n")  # and no end of the headers
        s.settimeout(10)
        t0 = time.monotonic()
        rest = b""
        while True:
            chunk = s.recv(4096)
            if not chunk:
                break
            rest += chunk
        took = time.monotonic() - t0
        s.close()
        assert took < 5, "the stalled connection stayed open %.1f s" % took
        # And the server still answers.
        assert get(port, "/index.html")[0].status == 200, "no answer after the stall"
        return "closed after %.1f s%s" % (took, ", answered " + rest.split(b"\r\n")[0].decode()
                                           if rest else "")
    check("a request that stalls is closed after the timeout", stalled)

    def compressed():
        r, body = get(port, "/coopwell.js", {"Accept-Encoding": "gzip, deflate, br"})
        assert r.status == 200, "status %d" % r.status
        assert r.getheader("Content-Encoding") == "gzip", "not compressed: %s" % r.getheaders()
        assert r.getheader("Content-Type").startswith("text/javascript"), r.getheader("Content-Type")
        assert gzip.decompress(body) == script, "the compressed copy is not the file"
        r2, plain = get(port, "/coopwell.js")
        assert r2.getheader("Content-Encoding") is None and plain == script, \
            "a client without gzip got %s" % r2.getheader("Content-Encoding")
        r3, _ = get(port, "/coopwell.js", {"Accept-Encoding": "gzip;q=0"})
        assert r3.getheader("Content-Encoding") is None, "gzip;q=0 was sent gzip"
        return "%d bytes for %d" % (len(body), len(script))
    check("the gzip copy to a browser that takes it, the file to others", compressed)

    def caching():
        for enc in ({}, {"Accept-Encoding": "gzip"}):
            r, _ = get(port, "/coopwell.js", enc)
            assert r.getheader("Cache-Control") == "no-cache", r.getheaders()
            assert "Accept-Encoding" in (r.getheader("Vary") or ""), "no Vary: Accept-Encoding"
            date = r.getheader("Last-Modified")
            assert date, "no Last-Modified"
            r2, body = get(port, "/coopwell.js", {**enc, "If-Modified-Since": date})
            assert r2.status == 304 and not body, "a current copy got %d" % r2.status
    check("no-cache with the file's date; a current copy gets 304", caching)

    def bad_paths():
        for path, status in (("/%00", 400), ("/index.html%00.js", 400), ("/nothing.js", 404),
                             ("/../../etc/passwd", 404)):
            r, _ = get(port, path)
            assert r.status == status, "%s: %d, not %d" % (path, r.status, status)
        assert get(port, "/")[0].status == 200, "the server stopped answering"
    check("%00, a missing file and a climb out of the folder get 400 and 404", bad_paths)

    err = stop(server)
    def quiet():
        assert "Traceback" not in err, \
            "the server printed a traceback:\n" + "\n".join(err.splitlines()[:12])
        long = [line for line in err.splitlines() if not line.startswith("serve-web: ")]
        assert not long, "lines not from serve-web: %s" % long[:3]
        return "%d log lines" % len(err.splitlines())
    check("the server logged one line per fault and no traceback", quiet)

    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    busy_port = str(busy.getsockname()[1])
    cases = [
        ([folder, "70000"], "not a port number (0 to 65535): 70000"),
        ([folder, "-1"], "not a port number (0 to 65535): -1"),
        ([folder, "abc"], "not a port number (0 to 65535): abc"),
        ([folder, busy_port], "cannot serve on 127.0.0.1:%s: Address already in use" % busy_port),
        ([os.path.join(folder, "none"), "0"], "no folder " + os.path.join(folder, "none")),
        (["--timeout", "0", folder], "not a timeout in seconds: 0"),
    ]
    for args, message in cases:
        def bad_start(args=args, message=message):
            p = subprocess.run([SERVE, *args], capture_output=True, text=True, timeout=10)
            assert p.returncode == 1, "status %d" % p.returncode
            assert p.stdout == "", "printed %r" % p.stdout
            assert p.stderr == "serve-web: %s\n" % message, "said %r" % p.stderr
        check("says \"%s\" in one line, status 1" % message.replace(folder, "DIR"), bad_start)
    busy.close()

print("%d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
