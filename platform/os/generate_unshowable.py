#!/usr/bin/env python3
"""Writes the range table of the code points that a debugging text escapes, from the Unicode
Character Database: the general categories Cc, Cf, Cs, Co, Cn (every code point that
UnicodeData.txt does not list), Zl and Zp.

    generate_unshowable.py UnicodeData.txt DerivedAge.txt output.inc

UnicodeData.txt carries no version; DerivedAge.txt of the same database names it in its first
line ("# DerivedAge-15.0.0.txt").
"""

import re
import sys

UNSHOWN = {"Cc", "Cf", "Cs", "Co", "Zl", "Zp"}
LAST_CODE_POINT = 0x10FFFF


def categories(path):
    """Yields (first, last, category) for every entry, ranges given by First/Last pairs."""
    first = None
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 3:
                continue
            code, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            if name.endswith(", Last>"):
                yield first, code, category
                first = None
                continue
            yield code, code, category


def unshown_ranges(path):
    """Merged ranges of unshown code points, the unlisted (Cn) ones included."""
    ranges = []

    def add(first, last):
        if ranges and ranges[-1][1] + 1 >= first:
            ranges[-1][1] = max(ranges[-1][1], last)
        else:
            ranges.append([first, last])

    next_code = 0
    for first, last, category in sorted(categories(path)):
        if first > next_code:
            add(next_code, first - 1)  # unassigned
        if category in UNSHOWN:
            add(first, last)
        next_code = max(next_code, last + 1)
    if next_code <= LAST_CODE_POINT:
        add(next_code, LAST_CODE_POINT)
    return ranges


def unicode_version(derived_age_path):
    with open(derived_age_path, encoding="utf-8") as data:
        first_line = data.readline()
    found = re.match(r"#\s*DerivedAge-(\d+\.\d+\.\d+)\.txt", first_line)
    if not found:
        sys.exit(f"{derived_age_path}: no version in its first line: {first_line!r}")
    return found.group(1)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    data_path, age_path, output_path = sys.argv[1:]
    version = unicode_version(age_path)
    ranges = unshown_ranges(data_path)
    rows = [f"    {{0x{first:04X}, 0x{last:04X}}}," for first, last in ranges]
    text = "\n".join([
        f"// Generated from UnicodeData.txt of Unicode {version} by",
        "// platform/os/generate_unshowable.py; do not edit.",
        "// Code points that a debugging text escapes (Cc, Cf, Cs, Co, Cn, Zl, Zp), ascending.",
        "",
        f'inline constexpr std::string_view unicode_version = "{version}";',
        "",
        "inline constexpr CodeRange unshowable_ranges[] = {",
        *rows,
        "};",
        "",
    ])
    with open(output_path, "w", encoding="utf-8") as output:
        output.write(text)


if __name__ == "__main__":
    main()
