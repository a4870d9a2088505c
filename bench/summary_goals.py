#!/usr/bin/env python3
"""Reads the outputs of bench/summary.sh's runs and prints, per speed goal, the min and the median
over the runs of its ratio next to the goal, and the load average around the runs.

A goal set as a ratio (a filter change against a bare input's frame, a listing against a plain
read) is printed as the bench's own ratio against that bound; a goal set as an amount (ms, MB,
bytes) as the measured amount divided by the goal, against 1.00. Both are met at or below the bound.
Usage: summary_goals.py <outputs folder> <bench name>...
"""
import pathlib
import re
import statistics
import sys

KB = 1024
# Per bench: (goal, pattern whose first group is the figure, divisor turning it into the ratio
# shown, the bound that ratio must not pass).
GOALS = {
    "first_screen": [
        ("cold first screen under 400 ms", r"connect screen shown: ([\d.]+) ms", 400, 1.0),
        ("first screen's transfer under 250 KB", r"over the wire: (\d+) bytes", 250 * KB, 1.0),
        ("(first screen / document's arrival, no bound)", r"ratio connect screen/document arrival: ([\d.]+)", 1, None),
    ],
    "live_screen": [
        ("main thread per tick over idle under 3 ms", r"main thread per tick over idle: ([-\d.]+) ms", 3, 1.0),
        ("tasks' p99 under 8 ms", r"tasks p99: session ([\d.]+) ms", 8, 1.0),
        ("longest task no longer than the idle page's", r"ratio longest task session/idle: ([\d.]+)", 1, 1.0),
        ("chart refresh p95 under 16 ms", r"chart refresh: median [\d.]+ ms, p95 ([\d.]+) ms", 16, 1.0),
        ("chart refresh p95 under 16 ms, 12 to 13 min into the roast",
         r"chart refresh late in the roast: median [\d.]+ ms, p95 ([\d.]+) ms", 16, 1.0),
        ("(a bare page showing the tick's figures, per tick over idle, against 3 ms, no bound)",
         r"the floor \(\d+ ticks\): main thread per tick over idle ([-\d.]+) ms", 3, None),
        ("roast view per tick / the bare page's, main thread time", r"ratio roast view/bare page: ([-\d.]+)", 1, 1.2),
        ("roast view per tick / the bare page's, main thread CPU", r"ratio roast view/bare page in CPU: ([-\d.]+)", 1, 1.2),
    ],
    "headless_start": [
        ("headless start under 60 ms", r"headless against its goals: start ([\d.]+) ms", 60, 1.0),
        ("headless resident memory under 25 MB", r"headless against its goals: .*resident ([\d.]+) MB", 25, 1.0),
    ],
    "window_memory": [
        ("window memory (pages counted once), first screen / the reference window's",
         r"ratio window first screen/reference window with an empty page, pages counted once: ([\d.]+)", 1, 1.25),
        ("window memory (pages counted once), after every destination / the reference window's",
         r"ratio window after every destination/reference window with an empty page, pages counted once: ([\d.]+)", 1, 1.3),
        ("(engine floor, first screen / the reference window's, with QUILLMOR_BENCH_ENGINE_FLOOR=1)",
         r"ratio engine floor first screen/reference window with an empty page, pages counted once: ([\d.]+)", 1, None),
        ("(engine floor, after every destination / the reference window's, with QUILLMOR_BENCH_ENGINE_FLOOR=1)",
         r"ratio engine floor after every destination/reference window with an empty page, pages counted once: ([\d.]+)", 1, None),
        ("(window memory (pages counted once), first screen, against 200 MB)",
         r"window pages counted once against its goals: first screen ([\d.]+)x", 1, None),
        ("(window memory (pages counted once), after every destination, against 230 MB)",
         r"window pages counted once against its goals: .*after every destination ([\d.]+)x", 1, None),
        ("(window PSS shared with other programs, first screen, against 200 MB)",
         r"window PSS \(shared with other programs\) against the same goals: first screen ([\d.]+)x", 1, None),
        ("(window PSS shared with other programs, after every destination, against 230 MB)",
         r"window PSS \(shared with other programs\) against the same goals: .*after every destination ([\d.]+)x", 1, None),
    ],
    "inventory_screen": [
        ("inventory filter, 10,000 lots: filtered list's frame / bare input's", r"ratio filtered list's frame / bare: ([\d.]+)", 1, 1.2),
        ("inventory filter, 10,000 lots: keystroke's frame / bare input's", r"ratio keystroke's frame / bare: ([\d.]+)", 1, 1.2),
        ("inventory filter, 10,000 lots: keystroke's time stamp to the list's painted frame / bare input's",
         r"ratio keystroke to the filtered list's painted frame / bare: ([\d.]+)", 1, 1.5),
    ],
    "schedule_screen": [
        ("schedule filter, 1,000 rows: filtered list's frame / bare input's", r"ratio filtered list's frame / bare: ([\d.]+)", 1, 1.2),
        ("schedule filter, 1,000 rows: keystroke's frame / bare input's", r"ratio keystroke's frame / bare: ([\d.]+)", 1, 1.2),
        ("schedule filter, 1,000 rows: keystroke's time stamp to the list's painted frame / bare input's",
         r"ratio keystroke to the filtered list's painted frame / bare: ([\d.]+)", 1, 1.5),
    ],
    "listings": [
        ("10,000 outbox events / plain read", r"OutboxPending10k: .*ratio ([\d.]+)x", 1, 1.5),
        ("10,000 roasts / plain read", r"RoastsList10k: .*ratio ([\d.]+)x", 1, 1.5),
        ("1,000 roasts with 100 KB payloads / with empty payloads", r"RoastsList1kWith100KBPayloads: .*ratio ([\d.]+)x", 1, 1.5),
    ],
}


def runs_of(folder, name):
    return sorted(folder.glob(f"{name}.*.log"), key=lambda p: int(p.suffixes[-2][1:]))


def load_averages(texts):
    found = [float(m.group(1)) for t in texts for m in re.finditer(r"load average (?:before|after): ([\d.]+)", t)]
    return f"load average (1 min) {min(found):.2f} to {max(found):.2f}" if found else "load average unknown"


def main():
    folder = pathlib.Path(sys.argv[1])
    width = max(len(goal) for name in sys.argv[2:] for goal, *_ in GOALS[name])
    for name in sys.argv[2:]:
        texts = [p.read_text(errors="replace") for p in runs_of(folder, name)]
        failed = sum("run failed" in t for t in texts)
        print(f"== {name}: {len(texts)} runs{f', {failed} failed' if failed else ''}; {load_averages(texts)}")
        for goal, pattern, divisor, bound in GOALS[name]:
            ratios = []
            for text in texts:
                match = re.search(pattern, text)
                if match:
                    ratios.append(float(match.group(1)) / divisor)
            if not ratios:
                print(f"  {goal:<{width}}  no figure in any run")
                continue
            low, middle = min(ratios), statistics.median(ratios)
            line = f"  {goal:<{width}}  min {low:6.2f}  median {middle:6.2f}"
            if bound is not None:
                line += f"  goal <= {bound:.2f}  {'met' if middle <= bound else 'NOT met'} (median)"
            if len(ratios) < len(texts):
                line += f"  [{len(texts) - len(ratios)} runs without the figure]"
            print(line)


if __name__ == "__main__":
    main()
