#!/usr/bin/env python3
"""Prints, for every benchmark pair "NAME/ours" and "NAME/reference" measured in the same run,
the ratio ours / reference of their median real times, and every other benchmark's median."""
import json
import sys


# Keys every benchmark record has; anything else numeric is a user counter worth printing.
_STANDARD_KEYS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                  "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                  "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message"}
_COUNTERS = {}
_LABELS = {}


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        # Settings such as a fixed iteration count or manual timing add their own name parts.
        name = "/".join(p for p in b["run_name"].split("/")
                        if not p.startswith("iterations:") and p not in ("manual_time", "real_time"))
        out[name] = (b["real_time"], b["time_unit"])
        if b.get("label"):
            _LABELS[name] = b["label"]
        extra = {k: v for k, v in b.items() if k not in _STANDARD_KEYS and isinstance(v, (int, float))}
        if extra:
            _COUNTERS[name] = extra
    return out


def main():
    for path in sys.argv[1:]:
        found = medians(path)
        for name, (value, unit) in sorted(found.items()):
            if name.endswith("/reference"):
                continue
            if name.endswith("/ours"):
                base = name[: -len("/ours")]
                ref = found.get(base + "/reference")
                if ref:
                    print(f"{base}: ours {value:.1f} {unit}, reference {ref[0]:.1f} {ref[1]}, ratio {value / ref[0]:.2f}x")
                    if base + "/reference" in _LABELS:
                        print(f"  reference: {_LABELS[base + '/reference']}")
                    continue
            print(f"{name}: median {value:.1f} {unit}")
            for key, counter in sorted(_COUNTERS.get(name, {}).items()):
                print(f"  {key}: {counter:g}")


if __name__ == "__main__":
    main()
