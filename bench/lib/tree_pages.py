"""Resident pages of a process tree, each page shared among the tree's own processes only.

PSS divides a shared page among every process on the machine that maps it, so a tree's PSS drops
while unrelated programs (other web views, a browser under test) happen to map the same libraries.
Here a page is divided among the tree's processes alone: the sum over the tree is its resident
pages each counted once, what the tree costs a machine it runs on by itself. Needs the page frame
numbers of /proc/<pid>/pagemap (root); without them every figure is 0.

Usage: tree_pages.py total <pid>...       prints the tree's kB
       tree_pages.py table [top] <pid>... prints each process's share and its largest mappings
"""
import collections
import struct
import sys

PAGE = 4096


def mapping_name(fields):
    if len(fields) < 6:
        return "[anonymous]"
    name = fields[5]
    return name.rsplit("/", 1)[-1] if name.startswith("/") else name


def read_process(pid):
    """{mapping name: set of page frames} of a process's resident pages."""
    frames = collections.defaultdict(set)
    try:
        with open(f"/proc/{pid}/smaps") as smaps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            start = end = 0
            name = ""
            for line in smaps:
                fields = line.split()
                head = fields[0]
                if "-" in head and not head.endswith(":"):
                    start, end = (int(x, 16) for x in head.split("-"))
                    name = mapping_name(fields)
                elif head == "Rss:" and int(fields[1]) > 0:
                    # Only ranges with resident pages: the web view reserves gigabytes it never touches.
                    pagemap.seek(start // PAGE * 8)
                    for (entry,) in struct.iter_unpack("<Q", pagemap.read((end - start) // PAGE * 8)):
                        frame = entry & ((1 << 55) - 1)
                        if entry >> 63 and frame:  # present, and its frame is shown
                            frames[name].add(frame)
    except OSError:
        pass
    return frames


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def shares(pids):
    processes = {pid: read_process(pid) for pid in pids}
    users = collections.Counter()
    for frames in processes.values():
        for frame in set().union(*frames.values()) if frames else ():
            users[frame] += 1
    result = {}
    for pid, frames in processes.items():
        seen = set()
        by_name = collections.Counter()
        for name, names_frames in frames.items():
            for frame in names_frames - seen:
                by_name[name] += PAGE / users[frame]
            seen |= names_frames
        result[pid] = by_name
    return result


def main(argv):
    command = argv[1]
    if command == "total":
        print(int(sum(sum(c.values()) for c in shares(argv[2:]).values()) // 1024))
    elif command == "table":
        top, pids = int(argv[2]), argv[3:]
        for pid, by_name in shares(pids).items():
            print(f"  {comm(pid):<16} {sum(by_name.values()) / 2**20:6.1f} MB")
            for name, size in by_name.most_common(top):
                print(f"      {size / 2**20:6.1f} MB  {name}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
