"""Reading the Unicode Character Database files of the system (Debian's package
unicode-data), shared by the scripts that generate the engine's Unicode tables
(engine/core/make_name_fold_tables.py, engine/ext/copy/make_copy_tables.py)."""

import re
import sys


def data_lines(path):
    """The fields of each data line, comments and blanks left out."""
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            yield [field.strip() for field in line.split(";")]


def version_of(path):
    """The version that a file's first line names, as in 'Name-15.0.0.txt'."""
    first = path.read_text(encoding="utf-8").splitlines()[0]
    found = re.search(r"-(\d+\.\d+\.\d+)\.txt", first)
    if not found:
        sys.exit(f"{path}: no Unicode version on its first line")
    return found.group(1)


def code_point_span(text):
    first, _, last = text.partition("..")
    return int(first, 16), int(last or first, 16)


def read_properties(path, wanted):
    """The code points of each wanted property of a property file."""
    found = {name: set() for name in wanted}
    for fields in data_lines(path):
        if fields[1] in found:
            first, last = code_point_span(fields[0])
            found[fields[1]].update(range(first, last + 1))
    return found


def ranges_of(code_points):
    """Sorted, disjoint [first, last] runs of the code points."""
    ranges = []
    for code_point in sorted(code_points):
        if ranges and ranges[-1][1] + 1 == code_point:
            ranges[-1][1] = code_point
        else:
            ranges.append([code_point, code_point])
    return ranges


def unicode_data_rows(path):
    """UnicodeData.txt's rows as (first, last, fields): a range given by its
    "<..., First>" and "<..., Last>" rows comes as one row of the last's fields."""
    range_start = None
    for fields in data_lines(path):
        code_point = int(fields[0], 16)
        name = fields[1]
        if name.endswith(", First>"):
            range_start = code_point
            continue
        first = code_point
        if name.endswith(", Last>"):
            first, range_start = range_start, None
        yield first, code_point, fields
