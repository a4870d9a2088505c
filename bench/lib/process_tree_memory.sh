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
  python3 "$(dirname "${BASH_SOURCE[0]}")/tree_pages.py" total $(tree_pids "$1")
}

# The same pages, per process (each page divided among the tree's processes that map it) with its
# largest mappings.
tree_pages_table() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/tree_pages.py" table 8 $(tree_pids "$1")
}
