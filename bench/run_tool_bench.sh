#!/usr/bin/env bash
# Whole processes, as a script runs them: `vdp-tool search DB 1` against the zlib + pugixml
# program that reads, inflates and parses the same database (bench/pugixml_search.cpp), and
# `vdp-tool --help` against `true` (what loading the tool alone costs). Wall time and peak
# resident memory of each process, medians of interleaved rounds, and the ratios to the baseline
# with their spread (the lowest and highest ratio of a round). Builds the "bench" preset under the
# build lock and measures under it too.
#
#   bench/run_tool_bench.sh [rounds=21]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-21}"
LOCK=/tmp/vdp-build.lock
flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp-tool vdp_pugixml_search vdp-sample-db'

bin=build/bench/bin
db=build/bench/share/veladrin-player/vd.db
work=$(mktemp -d /tmp/vdp-tool-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# pugixml wants quoted attribute values: the same text, the one unquoted value quoted, packed
# again at zlib's level 1 as the program packs it.
"$bin/vdp-tool" cat "$db" | sed 's/^<vd V=2>/<vd V="2">/' |
  python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), 1))' >"$work/quoted.db"
[ "$("$bin/vdp_pugixml_search" "$work/quoted.db" 1 | cut -c1-4)" = "0001" ] || { echo "the baseline did not find song 1" >&2; exit 1; }

flock "$LOCK" python3 - "$rounds" "$bin/vdp-tool" "$db" "$bin/vdp_pugixml_search" "$work/quoted.db" <<'PY'
import os, statistics, subprocess, sys, time

rounds, tool, db, base, quoted = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]

def run(cmd):
    """Wall seconds and peak resident KiB of one process."""
    # GNU time (a small C program) starts it and reports its peak: a child forked or spawned from
    # this interpreter would start its peak at the interpreter's size.
    peak = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"vdp-tool-bench-peak-{os.getpid()}")
    t0 = time.perf_counter()
    status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", peak] + cmd,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - t0
    if status != 0:
        sys.exit(f"{' '.join(cmd)} failed")
    with open(peak) as f:
        kib = int(f.read().split()[-1])
    os.remove(peak)
    return wall, kib

pairs = [
    ("vdp-tool search DB 1", [tool, "search", db, "1"], "zlib + pugixml program", [base, quoted, "1"]),
    ("vdp-tool --help", [tool, "--help"], "true", ["/bin/true"]),
]
for _ in range(2):  # warm the file cache and the loader
    for _, ours, _, theirs in pairs:
        run(ours), run(theirs)
for name, ours, bname, theirs in pairs:
    rows = []
    for _ in range(rounds):
        rows.append((run(ours), run(theirs)))
    med = lambda xs: statistics.median(xs)
    ow, bw = med([o[0] for o, _ in rows]), med([b[0] for _, b in rows])
    om, bm = med([o[1] for o, _ in rows]), med([b[1] for _, b in rows])
    wr = [o[0] / b[0] for o, b in rows]
    mr = [o[1] / b[1] for o, b in rows]
    print(f"{name} against {bname} (median of {rounds} interleaved rounds):")
    print(f"  wall  {ow * 1000:7.1f} ms vs {bw * 1000:7.1f} ms   ratio {med(wr):.2f} x (rounds {min(wr):.2f} to {max(wr):.2f})")
    print(f"  peak  {om / 1024:7.1f} MiB vs {bm / 1024:7.1f} MiB   ratio {med(mr):.2f} x (rounds {min(mr):.2f} to {max(mr):.2f})")
PY
