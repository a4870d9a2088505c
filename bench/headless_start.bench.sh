#!/usr/bin/env bash
# The loopback host's start (--headless): time from exec to its printed address, and resident
# memory once it has settled, each against references measured in the same run:
#   - an empty program (what starting any process costs on this machine, at this moment);
#   - an empty program linked to every library the program links (what loading them costs);
#   - the same with GTK and WebKit added, which every start loaded before the window became a
#     module of its own.
# Each start uses a data folder whose database already exists, as every start but the first does.
# Usage: bench/headless_start.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
exec python3 - "$build/src/quillmor" "$build/bench/start_reference_empty" "$build/bench/start_reference_core" \
  "$build/bench/start_reference_window" "${QUILLMOR_BENCH_RUNS:-15}" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time

program, empty_ref, core_ref, window_ref, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
SETTLE_S = 1.0  # after the address, for the set-up hook's services to start before memory is read


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return {line.split("[")[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line}


def loaded(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[-1] for line in maps if ".so" in line.split()[-1]}


def start(argv, env):
    began = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    for line in proc.stdout:
        if b"listening on" in line:
            break
    ready_ms = (time.perf_counter() - began) * 1000
    time.sleep(SETTLE_S)
    with open(f"/proc/{proc.pid}/status") as status:
        rss_kb = next(int(l.split()[1]) for l in status if l.startswith("VmRSS:"))
    libraries = loaded(proc.pid)
    proc.kill()
    proc.wait()
    return ready_ms, rss_kb, libraries


home = tempfile.mkdtemp(prefix="quillmor-start-bench-")
try:
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), NO_COLOR="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    subjects = {"headless": [program, "--headless"], "empty": [empty_ref], "empty+libs": [core_ref],
                "empty+libs+toolkit": [window_ref]}
    start(subjects["headless"], env)  # creates the database; later starts open it
    times = {name: [] for name in subjects}
    rss = {name: [] for name in subjects}
    maps = {}
    for _ in range(runs):  # interleaved, so a busy moment touches every subject alike
        for name, argv in subjects.items():
            ms, kb, libraries = start(argv, env)
            times[name].append(ms)
            rss[name].append(kb)
            maps[name] = libraries
finally:
    shutil.rmtree(home, ignore_errors=True)

missing = needed(core_ref) ^ needed(program)
if missing:
    print(f"note: the core reference's libraries differ from the program's: {sorted(missing)}")
toolkit = [lib for lib in maps["headless"] if any(k in os.path.basename(lib) for k in ("gtk", "webkit", "javascriptcore"))]
print(f"libraries mapped: headless {len(maps['headless'])}, empty {len(maps['empty'])}, "
      f"empty+libs {len(maps['empty+libs'])}, empty+libs+toolkit {len(maps['empty+libs+toolkit'])}; "
      f"GTK/WebKit in the headless process: {len(toolkit)}")
for name in subjects:
    print(f"{name}: start to ready min {min(times[name]):.1f} ms, median {statistics.median(times[name]):.1f} ms; "
          f"resident min {min(rss[name]) / 1024:.1f} MB, median {statistics.median(rss[name]) / 1024:.1f} MB")
h_ms, h_kb = statistics.median(times["headless"]), statistics.median(rss["headless"])
for ref in ("empty", "empty+libs", "empty+libs+toolkit"):
    print(f"ratio headless/{ref}: start {h_ms / statistics.median(times[ref]):.2f}x, "
          f"resident {h_kb / statistics.median(rss[ref]):.2f}x")
# The goal's 60 ms is a quiet machine's figure; on a busy one every start slows alike, so the
# start is also given as the empty program's start plus what the headless start adds to it.
e_ms = statistics.median(times["empty"])
print(f"headless start beyond an empty program's: {h_ms - e_ms:.1f} ms (median), "
      f"{min(times['headless']) - min(times['empty']):.1f} ms (min)")
print(f"headless against its goals: start {h_ms:.1f} ms of 60 ms ({h_ms / 60:.2f}x), "
      f"resident {h_kb / 1024:.1f} MB of 25 MB ({h_kb / 1024 / 25:.2f}x)")
PY
