#!/usr/bin/env python3
"""Peak memory and time of hostile files, against a baseline build in the same run.

Each file is made here, then loaded by `vdp-tool search FILE 1` (a database) or fetched and merged
by `vdp-tool update DB URL` (an update page, served by a small HTTP server of this script), every
run in a fresh process whose peak resident set and wall time GNU time reports. Runs of the
builds are interleaved, repetition by repetition, and the medians are printed.

    bench/crafted_files.py [--reps N] [--baseline DIR/bin/vdp-tool] BUILD/bin/vdp-tool

Run it through bench/run_crafted_bench.sh, which builds and holds the build lock.
"""

import argparse
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import zlib

MiB = 1024 * 1024


def tiny_elements_zipped(path):
    # 32 MB of "<b>1</b>" in a zlib stream at the fastest level.
    text = b"<r>" + b"<b>1</b>" * 4_000_000 + b"</r>"
    with open(path, "wb") as f:
        f.write(zlib.compress(text, 1))


def junk_after_stream(path):
    # A zlib stream of about 1 MB that inflates to 1,000 values of 1 MiB (each within the
    # reader's bound for one value), then 16 MB of junk, which must not raise the inflate bound.
    z = zlib.compressobj(9)
    value = b"<a>" + b"x" * MiB + b"</a>"
    with open(path, "wb") as f:
        f.write(z.compress(b"<r>"))
        for _ in range(1000):
            f.write(z.compress(value))
        f.write(z.compress(b"</r>"))
        f.write(z.flush())
        f.write(b"j" * (16 * MiB))


def distinct_attributes(path):
    # One tag with 30,000 distinct attributes: about 357 KB.
    attrs = b"".join(b' k%d="%d"' % (i, i) for i in range(30_000))
    with open(path, "wb") as f:
        f.write(b"<r><a" + attrs + b">v</a></r>")


def attributes_at_the_bound(path):
    # 32 tags of 1,000 distinct attributes each (the most a tag may have): about 357 KB.
    attrs = b"".join(b' k%d="%d"' % (i, i) for i in range(1000))
    with open(path, "wb") as f:
        f.write(b"<r>" + b"".join(b"<a%d%s>v</a%d>" % (n, attrs, n) for n in range(32)) + b"</r>")


def page(songs):
    return b"<vdp_server><response><songs>" + songs + b"</songs><more>0</more></response></vdp_server>"


def small_elements_page(path):
    # A 32 MB update page of small elements inside one song.
    body = b"<n0042><rn>900000</rn>" + b"<b>1</b>" * 4_000_000 + b"</n0042>"
    with open(path, "wb") as f:
        f.write(page(body))


def attributes_page(path):
    # A 1.5 MB update page whose songs carry many distinct attributes.
    attrs = b"".join(b' k%d="%d"' % (i, i) for i in range(10_000))
    songs = b"".join(b"<n%04d%s><rn>%d</rn></n%04d>" % (n, attrs, 900000 + n, n) for n in range(1, 13))
    with open(path, "wb") as f:
        f.write(page(songs))


DATABASES = [
    ("tiny elements, zlib", tiny_elements_zipped),
    ("1 MB stream + 16 MB junk", junk_after_stream),
    ("30,000 distinct attributes", distinct_attributes),
    ("32 tags of 1,000 attributes", attributes_at_the_bound),
]
PAGES = [
    ("32 MB update page, small elements", small_elements_page),
    ("1.5 MB update page, attributes", attributes_page),
]


class PageServer(http.server.ThreadingHTTPServer):
    """Answers every request with the file named by `page`."""

    page = ""


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(self.server.page, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def measure(args, work):
    """(peak resident MiB, seconds, exit code) of one run, as GNU time reports them: a child of
    this script would start from this script's own resident size, one of time's from its."""
    report = os.path.join(work, "time.out")
    subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M %e %x"] + args,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        kib, seconds, code = f.read().split()[-3:]
    return int(kib) / 1024, float(seconds), int(code)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--baseline")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--db", help="a real song database, measured beside the crafted files")
    opts = parser.parse_args()
    builds = [("now", opts.tool)] + ([("baseline", opts.baseline)] if opts.baseline else [])

    work = tempfile.mkdtemp(prefix="vdp-crafted-")
    server = PageServer(("127.0.0.1", 0), PageHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d" % server.server_address[1]
    try:
        cases = []
        if opts.db:
            cases.append(("the shipped database", opts.db, None))
        for name, make in DATABASES:
            path = os.path.join(work, make.__name__ + ".db")
            make(path)
            cases.append((name, path, None))
        for name, make in PAGES:
            path = os.path.join(work, make.__name__ + ".xml")
            make(path)
            cases.append((name, path, path))

        results = {}
        for rep in range(opts.reps):
            for name, path, body in cases:
                for build, tool in builds:
                    if body is None:
                        args = [tool, "search", path, "1"]
                    else:
                        server.page = body
                        db = os.path.join(work, "target.db")
                        shutil.copyfile(opts.db, db) if opts.db else open(db, "wb").close()
                        args = [tool, "update", db, url]
                    results.setdefault((name, build), []).append(measure(args, work))
                    print("  rep %d  %-36s %-8s %8.1f MiB %7.2f s  exit %d"
                          % ((rep + 1, name, build) + results[(name, build)][-1]), file=sys.stderr)

        print("%-36s %8s  %14s %10s" % ("file", "size", "build", "peak MiB   seconds (medians)"))
        for name, path, _ in cases:
            size = os.path.getsize(path)
            for build, _ in builds:
                runs = results[(name, build)]
                print("%-36s %7.2fM  %-8s %10.1f %9.2f  exit %s" % (
                    name, size / MiB, build, statistics.median(r[0] for r in runs),
                    statistics.median(r[1] for r in runs), sorted({r[2] for r in runs})))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
