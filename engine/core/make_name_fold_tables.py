#!/usr/bin/env python3
"""Writes the Unicode tables that hidden names are matched by, as one C++ source.

Read from the Unicode Character Database files of the system (Debian's package
unicode-data): UnicodeData.txt (decompositions, general categories),
DerivedCoreProperties.txt (Alphabetic) and CaseFolding.txt (the full case
foldings, statuses C and F). A code point folds to its compatibility
decomposition, taken all the way down, without its combining marks and case
folded, again until nothing changes: so a name typed in capitals, with its
accents composed or apart, in full-width letters or a ligature reads as the
same letters as the name stored. A few letters whose stroke or dot is no mark
of their own (dotless i, o with a stroke) fold to the plain letter too, as bank
and M-PESA lines write them.

Usage: make_name_fold_tables.py <unicode data folder> <output .cpp>
"""

import re
import sys
from pathlib import Path

MARK_CATEGORIES = {"Mn", "Mc", "Me"}
NUMBER_CATEGORIES = {"Nd", "Nl", "No"}
# Letters that keep their stroke or dot through the decomposition, and the
# letters a line written without them holds.
PLAIN_LETTERS = {
    0x0131: [0x69],  # dotless i
    0x00F8: [0x6F],  # o with a stroke
    0x0111: [0x64],  # d with a stroke
    0x0142: [0x6C],  # l with a stroke
    0x0127: [0x68],  # h with a stroke
    0x00E6: [0x61, 0x65],  # ae
    0x0153: [0x6F, 0x65],  # oe
}


def data_lines(path):
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            yield [field.strip() for field in line.split(";")]


def version_of(path):
    first = path.read_text(encoding="utf-8").splitlines()[0]
    found = re.search(r"-(\d+\.\d+\.\d+)\.txt", first)
    if not found:
        sys.exit(f"{path}: no Unicode version on its first line")
    return found.group(1)


def read_unicode_data(path):
    """Decompositions (the tag dropped), marks and numbers."""
    decompositions, marks, numbers = {}, set(), set()
    range_start = None
    for fields in data_lines(path):
        code_point = int(fields[0], 16)
        name, category, decomposition = fields[1], fields[2], fields[5]
        if name.endswith(", First>"):
            range_start = code_point
            continue
        first = code_point
        if name.endswith(", Last>"):
            first, range_start = range_start, None
        span = range(first, code_point + 1)
        if category in MARK_CATEGORIES:
            marks.update(span)
        if category in NUMBER_CATEGORIES:
            numbers.update(span)
        if decomposition:
            parts = [part for part in decomposition.split() if not part.startswith("<")]
            decompositions[code_point] = [int(part, 16) for part in parts]
    return decompositions, marks, numbers


def read_alphabetic(path):
    found = set()
    for fields in data_lines(path):
        if fields[1] == "Alphabetic":
            first, _, last = fields[0].partition("..")
            found.update(range(int(first, 16), int(last or first, 16) + 1))
    return found


def read_case_folding(path):
    folding = {}
    for fields in data_lines(path):
        if fields[1] in ("C", "F"):
            folding[int(fields[0], 16)] = [int(part, 16) for part in fields[2].split()]
    return folding


def folded(code_point, decompositions, folding, marks):
    out, pending = [], [code_point]
    while pending:
        current = pending.pop(0)
        if current in marks:
            continue
        for table in (PLAIN_LETTERS, decompositions, folding):
            if current in table and table[current] != [current]:
                pending = table[current] + pending
                break
        else:
            out.append(current)
    return out


def ranges_of(code_points):
    ranges = []
    for code_point in sorted(code_points):
        if ranges and ranges[-1][1] + 1 == code_point:
            ranges[-1][1] = code_point
        else:
            ranges.append([code_point, code_point])
    return ranges


def range_rows(code_points):
    return "\n".join(f"    {{0x{first:X}, 0x{last:X}}}," for first, last in ranges_of(code_points))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, output = Path(sys.argv[1]), Path(sys.argv[2])
    derived = folder / "DerivedCoreProperties.txt"
    case_folding = folder / "CaseFolding.txt"
    version = version_of(derived)
    if version_of(case_folding) != version:
        sys.exit("DerivedCoreProperties.txt and CaseFolding.txt name different versions")
    decompositions, marks, numbers = read_unicode_data(folder / "UnicodeData.txt")
    folding = read_case_folding(case_folding)
    word_characters = read_alphabetic(derived) | numbers

    pool, rows = [], []
    for code_point in sorted(set(decompositions) | set(folding) | set(PLAIN_LETTERS)):
        if code_point in marks:
            continue
        target = folded(code_point, decompositions, folding, marks)
        if target == [code_point]:
            continue
        if len(target) > 255:
            sys.exit(f"U+{code_point:X} folds to more code points than a row holds")
        rows.append(f"    {{0x{code_point:X}, {len(pool)}, {len(target)}}},")
        pool.extend(target)
    pool_rows = "\n".join(
        "    " + " ".join(f"0x{c:X}," for c in pool[at:at + 12]) for at in range(0, len(pool), 12))

    text = f"""// Generated by engine/core/make_name_fold_tables.py from the Unicode {version}
// data in {folder}; do not edit.
#include "core/name_fold_tables.hpp"

namespace tavoro::core::name_fold {{
namespace {{

constexpr CodePointSpan kMarks[] = {{
{range_rows(marks)}
}};

constexpr CodePointSpan kWordCharacters[] = {{
{range_rows(word_characters - marks)}
}};

constexpr char32_t kPool[] = {{
{pool_rows}
}};

constexpr Folding kFoldings[] = {{
{chr(10).join(rows)}
}};

}}  // namespace

std::span<const CodePointSpan> mark_spans() {{ return kMarks; }}
std::span<const CodePointSpan> word_character_spans() {{ return kWordCharacters; }}
std::span<const Folding> foldings() {{ return kFoldings; }}
const char32_t* folding_pool() {{ return kPool; }}

}}  // namespace tavoro::core::name_fold
"""
    if not output.exists() or output.read_text(encoding="utf-8") != text:
        output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
