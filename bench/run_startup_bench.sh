#!/usr/bin/env bash
# Cold start to the first painted window: the program with the shipped song database against
# the smallest Qt program that shows one window, alternating, on one virtual display (Xvfb);
# then the in-process figures (database load, showing a song page against QTextBrowser).
# The program is measured twice: on a first start (a fresh home folder each time, so the shipped
# database is copied in first) and on a later start (the home folder kept). Builds the "bench"
# preset under the build lock and measures under it too.
#
#   bench/run_startup_bench.sh [rounds=9]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-9}"
LOCK=/tmp/vdp-build.lock
flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp vdp_minimal_window vdp_window_bench vdp-sample-db'

# Each program writes the CLOCK_MONOTONIC time of its first paint into its ready file: the time
# to it is counted from just before the program is started, inside the programs rather than by
# polling from the shell.
flock "$LOCK" xvfb-run -a -s "-screen 0 1600x1000x24" python3 - "$rounds" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

rounds = int(sys.argv[1])
program, minimal = "build/bench/bin/vdp", "build/bench/bin/vdp_minimal_window"

def start_once(binary, home=None):
    """Milliseconds from the start of `binary` to its first painted window."""
    fresh = home is None
    home = home or tempfile.mkdtemp(prefix="vdp-bench-home.")
    ready = tempfile.mktemp(prefix="vdp-bench-ready.")
    env = dict(os.environ, XDG_DATA_HOME=home, VDP_READY_FILE=ready)
    t0 = time.monotonic_ns()
    p = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:
        try:
            with open(ready) as f:
                words = f.read().split()
            if len(words) == 2:
                break
        except FileNotFoundError:
            pass
        if p.poll() is not None:
            sys.exit(f"{binary} ended before its window was painted")
        time.sleep(0.001)
    p.send_signal(signal.SIGTERM)
    p.wait()
    os.remove(ready)
    if fresh:
        shutil.rmtree(home)
    return (int(words[1]) - t0) / 1e6

kept = tempfile.mkdtemp(prefix="vdp-bench-kept.")
start_once(program, kept)  # warm the file cache, make the kept home
start_once(minimal)
first, later, small = [], [], []
for _ in range(rounds):
    first.append(start_once(program))
    later.append(start_once(program, kept))
    small.append(start_once(minimal))
shutil.rmtree(kept)

med = statistics.median
def report(name, times):
    ratios = [t / m for t, m in zip(times, small)]
    print(f"  {name} {med(times):6.1f} ms   ratio {med(ratios):.2f} x the minimal window "
          f"(rounds {min(ratios):.2f} to {max(ratios):.2f})")
print(f"start to the first painted window (median of {rounds} interleaved rounds):")
report("program, first start (fresh home):", first)
report("program, later start (home kept): ", later)
print(f"  minimal Qt window:                  {med(small):6.1f} ms")
PY

# In process: loading the shipped database, and a song page against QTextBrowser::setHtml and the
# layout of the same body, with the ratio of each repetition's medians.
out=$(mktemp /tmp/vdp-window-bench.XXXXXX.json)
flock "$LOCK" build/bench/bin/vdp_window_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json
python3 - "$out" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
times = lambda name: [b["real_time"] for b in runs if b["run_name"] == name and b["run_type"] == "iteration"]
page, html = times("BM_ShowSongPage"), times("BM_BaselineSetHtml")
ratios = [p / h for p, h in zip(page, html)]
print(f"song page against setHtml and layout of its body: {statistics.median(page):.2f} ms vs "
      f"{statistics.median(html):.2f} ms, ratio {statistics.median(ratios):.2f} x "
      f"(repetitions {min(ratios):.2f} to {max(ratios):.2f})")
PY
rm -f "$out"
