# Memory of a process and every process it started (the window's web view runs in helper
# processes), for the bench scripts that source this file.
#   tree_memory_kb <pid> Pss   proportional set size: each shared page divided among its users,
#                              so the tree's figure is what it costs the machine
#   tree_memory_kb <pid> Rss   resident set size: shared pages counted whole in every process
# Prints kB. A process that ends during the walk counts as 0.

tree_pids() {
  local pids=("$1") i=0
  while ((i < ${#pids[@]})); do
    pids+=($(pgrep -P "${pids[$i]}" || true))
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

tree_memory_kb() {
  local field=$2 total=0 pid
  for pid in $(tree_pids "$1"); do
    total=$((total + $(awk -v f="$field:" '$1 == f {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# One line per process of the tree: its name and its PSS and RSS in MB.
tree_memory_table() {
  local pid
  for pid in $(tree_pids "$1"); do
    awk -v name="$(cat "/proc/$pid/comm" 2>/dev/null)" '
      $1 == "Rss:" {rss = $2} $1 == "Pss:" {pss = $2}
      END {printf "  %-16s PSS %4d MB, RSS %4d MB\n", name, pss / 1024, rss / 1024}' "/proc/$pid/smaps_rollup" 2>/dev/null
  done
}

# Resident memory of the tree with every page counted once, however many of its processes map it,
# and whole, whoever else on the machine maps it too: what the tree costs a machine it runs on
# alone. Unlike PSS it does not drop when other programs happen to map the same libraries (other
# web views, test runs) at the moment it is read. Needs the page frame numbers of
# /proc/<pid>/pagemap (root); prints 0 where they are hidden.
tree_distinct_kb() {
  python3 - $(tree_pids "$1") <<'PY'
import struct, sys
PAGE = 4096
frames = set()
for pid in sys.argv[1:]:
    try:
        with open(f"/proc/{pid}/smaps") as smaps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            start = end = 0
            for line in smaps:
                head = line.split(None, 1)[0]
                if "-" in head and not head.endswith(":"):
                    start, end = (int(x, 16) for x in head.split("-"))
                elif head == "Rss:" and int(line.split()[1]) > 0:
                    # Only ranges with resident pages: the web view reserves gigabytes it never touches.
                    pagemap.seek(start // PAGE * 8)
                    for (entry,) in struct.iter_unpack("<Q", pagemap.read((end - start) // PAGE * 8)):
                        if entry >> 63:  # present
                            frames.add(entry & ((1 << 55) - 1))
    except OSError:
        pass
frames.discard(0)
print(len(frames) * PAGE // 1024)
PY
}
