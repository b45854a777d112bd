"""Process trees from /proc and their proportional set size."""

import os
import signal
import struct
import time


def _stat_fields(pid):
    """The fields of /proc/pid/stat past the command name (state, parent, ...), or None when the
    process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            text = stat.read()
    except OSError:
        return None
    # The command name may hold blanks and parentheses; the fields after its last ")" do not.
    return text[text.rindex(")") + 1 :].split()


def _parent_of(pid):
    fields = _stat_fields(pid)
    return int(fields[1]) if fields else None


def descendants(root, excluded=()):
    """The pids of root and of everything below it, leaving out the subtrees of excluded pids."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            parent = _parent_of(int(entry))
            if parent is not None:
                children.setdefault(parent, []).append(int(entry))
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        if pid in excluded:
            continue
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def pss_kib(pid):
    """The Pss of one process in KiB, or 0 when it is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss_kib(root, excluded=()):
    pids = descendants(root, excluded)
    return sum(pss_kib(pid) for pid in pids), pids


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def stop(pids, grace=5.0):
    """Asks each pid to end, then kills what is still there after the grace time."""
    for pid in pids:
        with _gone_is_fine():
            os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(_alive(pid) for pid in pids):
        time.sleep(0.05)
    for pid in pids:
        if _alive(pid):
            with _gone_is_fine():
                os.kill(pid, signal.SIGKILL)


def _alive(pid):
    fields = _stat_fields(pid)
    return fields is not None and fields[0] != "Z"


class _gone_is_fine:
    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        return kind is ProcessLookupError


_PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
_ENTRY = struct.Struct("<Q")
_PRESENT = 1 << 63
_SWAPPED = 1 << 62
_FRAME_MASK = (1 << 55) - 1
_CHUNK_PAGES = 1 << 16


def _resident_ranges(pid):
    """(start, end) of each mapping of pid that has resident or swapped pages."""
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(part, 16) for part in head.split("-"))
                current = (start, end)
            elif head in ("Rss:", "Swap:") and current and int(line.split()[1]) > 0:
                ranges.append(current)
                current = None
    return ranges


def _page_keys(pid):
    """One key per page that pid maps: its physical frame, or its swap slot."""
    keys = set()
    with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
        for start, end in _resident_ranges(pid):
            page = start // _PAGE_SIZE
            last = end // _PAGE_SIZE
            while page < last:
                count = min(_CHUNK_PAGES, last - page)
                pagemap.seek(page * _ENTRY.size)
                data = pagemap.read(count * _ENTRY.size)
                page += count
                if not data.strip(b"\0"):
                    continue
                for (entry,) in _ENTRY.iter_unpack(data):
                    if entry & _PRESENT:
                        keys.add(entry & _FRAME_MASK)
                    elif entry & _SWAPPED:
                        keys.add(-1 - (entry & _FRAME_MASK))
    return keys


def tree_pages_kib(pids):
    """The memory that the processes map, each physical page (or swap slot) counted once, in KiB.
    Needs root: without it the kernel hides the frame numbers."""
    keys = set()
    for pid in pids:
        try:
            keys |= _page_keys(pid)
        except OSError:
            pass  # the process is gone
    keys.discard(0)
    return len(keys) * _PAGE_SIZE // 1024
