#!/usr/bin/python3
"""Keeps the layer table of docs/architecture.md true to the sources.

The page holds the one table of layers, top to bottom: each row a folder of src/ (or a named group
of files), the CMake target made of it, the Qt modules it builds with and the layers it stands on.
This check reads every #include in src/ and fails, naming file and line, when

- a file includes a header of a layer its own layer does not stand on, directly or through the
  layers below it (a layer may use everything under the layers it names);
- a file includes a Qt header of a module its layer's row does not name;
- a folder of src/ has no row, or a row names a folder that is gone;
- the table itself is no diagram: a row stands on a row above it or on one that is not there, or
  says it builds with less Qt than what it stands on;
- CMakeLists.txt (or cmake/) makes a folder into a target the row does not name;
- the drawing of the layers leaves a layer out, or puts one beside, below or left of a layer it
  stands on, or in the wrong column for its Qt.

  LayeringTest.py --root DIR [--qt-include DIR[:DIR...]] [--group NAME=FILE,FILE...]
  LayeringTest.py --self-test     proves on a small tree of its own that a wrong include is caught

A group takes the named files (paths absolute or from the root) out of their folder's layer into a
layer of their own (the widget-free part of src/console, whose files CMake lists).
"""

import argparse
import os
import re
import sys
import tempfile

TABLE_MARK = "<!-- layer table -->"
DRAWING_MARK = "<!-- layer drawing -->"
NONE = {"", "-", "—", "none"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


class Row:
    def __init__(self, name, library, qt, uses, line):
        self.name, self.library, self.qt, self.uses, self.line = name, library, qt, uses, line


def words(cell):
    """The names in a cell; a remark in parentheses is for the reader."""
    cell = re.sub(r"\([^)]*\)", "", cell.replace("`", "")).strip()
    return [] if cell in NONE else cell.replace(",", " ").split()


def read_page(path):
    """The table's rows, top to bottom, and the drawing's text."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows, drawing = [], None
    for i, text in enumerate(lines):
        if text.strip() == TABLE_MARK:
            for j in range(i + 1, len(lines)):
                cells = lines[j].strip()
                if not cells.startswith("|"):
                    if rows:
                        break
                    continue
                cells = [c.strip() for c in cells.strip("|").split("|")]
                if len(cells) < 4 or set(cells[0]) <= set("-: ") or cells[0].lower() == "layer":
                    continue
                rows.append(Row(cells[0].replace("`", ""), set(words(cells[1])),
                                set(words(cells[2])), words(cells[3]), j + 1))
        if text.strip() == DRAWING_MARK:
            block = []
            fenced = False
            for j in range(i + 1, len(lines)):
                if lines[j].startswith("```"):
                    if fenced:
                        break
                    fenced = True
                elif fenced:
                    block.append(lines[j])
            drawing = "\n".join(block)
    return rows, drawing


def qt_modules(qt_dirs):
    """Qt's class headers (QWidget) by name, each with the modules (Widgets) that have one."""
    found = {}
    for root in qt_dirs:
        if not os.path.isdir(root):
            continue
        for module_dir in os.listdir(root):
            full = os.path.join(root, module_dir)
            if not module_dir.startswith("Qt") or not os.path.isdir(full):
                continue
            for header in os.listdir(full):
                found.setdefault(header, set()).add(module_dir[2:])
    return found


def check(root, qt_dirs, groups, out):
    """Every fault found, as 'file:line: what'; empty when the tree keeps the table."""
    faults = []
    page = os.path.join(root, "docs", "architecture.md")
    src = os.path.join(root, "src")
    rows, drawing = read_page(page)
    page_rel = os.path.relpath(page, root)
    if len(rows) < 2:
        return [f"{page_rel}: no layer table after the line {TABLE_MARK}"]
    by_name = {r.name: r for r in rows}

    # The table as a diagram: each row stands only on rows below it, and builds with their Qt.
    for i, row in enumerate(rows):
        below = {r.name for r in rows[i + 1:]}
        for used in row.uses:
            if used not in by_name:
                faults.append(f"{page_rel}:{row.line}: {row.name} stands on {used}, which has no row")
            elif used not in below:
                faults.append(f"{page_rel}:{row.line}: {row.name} stands on {used}, a row above it")
    allowed = {}
    for row in reversed(rows):
        reach = {row.name}
        for used in row.uses:
            reach |= allowed.get(used, set())
            missing = by_name[used].qt - row.qt if used in by_name else set()
            if missing:
                faults.append(f"{page_rel}:{row.line}: {row.name} stands on {used} but does not name "
                              f"its Qt {' '.join(sorted(missing))}")
        allowed[row.name] = reach

    # Which layer each source file belongs to.
    grouped = {}
    for name, files in groups.items():
        if name not in by_name:
            faults.append(f"{page_rel}: the group {name} has no row")
        for f in files:
            grouped[os.path.normpath(os.path.join(root, f))] = name
    folders = set()
    sources = []
    for dirpath, _, filenames in os.walk(src):
        for fn in sorted(filenames):
            if fn.endswith((".h", ".cpp")):
                path = os.path.join(dirpath, fn)
                folder = os.path.relpath(dirpath, src).replace(os.sep, "/")
                folders.add(folder)
                sources.append((path, grouped.get(os.path.normpath(path), folder)))
    for folder in sorted(folders - set(by_name)):
        faults.append(f"{page_rel}: src/{folder} has no row in the layer table")
    for row in rows:
        if row.name not in folders and row.name not in groups:
            faults.append(f"{page_rel}:{row.line}: {row.name} is a row but no folder of src/")
    for f in sorted(grouped):
        if not os.path.isfile(f):
            faults.append(f"{os.path.relpath(f, root)}: named in the group {grouped[f]} but missing")

    # Every include against the table.
    qt_of = qt_modules(qt_dirs)
    includes = 0
    for path, layer in sorted(sources):
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            for n, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                includes += 1
                kind, name = m.groups()
                if kind == '"':
                    target = os.path.normpath(os.path.join(src, name))
                    if not os.path.isfile(target):
                        faults.append(f"{rel}:{n}: includes \"{name}\", which is no file under src/")
                        continue
                    to = grouped.get(target, os.path.dirname(name) or ".")
                    if layer in allowed and to not in allowed[layer]:
                        faults.append(f"{rel}:{n}: {layer} includes \"{name}\" of {to}, "
                                      f"which {layer} does not stand on")
                elif re.match(r"Q[A-Za-z]", name) and layer in by_name:
                    head = name.split("/")
                    if len(head) == 2 and head[0].startswith("Qt"):
                        modules = {head[0][2:]}
                    else:
                        modules = qt_of.get(name, {"?"} if qt_dirs else {"any"})
                    if not by_name[layer].qt:
                        faults.append(f"{rel}:{n}: {layer} builds with no Qt, yet includes <{name}>")
                    elif "any" not in modules and not modules & by_name[layer].qt:
                        faults.append(f"{rel}:{n}: <{name}> is Qt {'/'.join(sorted(modules))}, "
                                      f"which {layer} does not build with")
    if includes == 0:
        faults.append(f"{os.path.relpath(src, root)}: no #include found")

    # The targets CMake makes of a folder are the ones the table names.
    cmake_dir = os.path.join(root, "cmake")
    cmake_files = [os.path.join(root, "CMakeLists.txt")] + sorted(
        os.path.join(cmake_dir, f) for f in (os.listdir(cmake_dir) if os.path.isdir(cmake_dir) else [])
        if f.endswith(".cmake"))
    for cmake in cmake_files:
        if not os.path.isfile(cmake):
            continue
        cmake_rel = os.path.relpath(cmake, root)
        with open(cmake, encoding="utf-8") as f:
            for n, text in enumerate(f, 1):
                text = text.split("#")[0]
                m = re.search(r"vx36_folder_library\(\s*(\S+)\s+src/([\w/]+)", text) or \
                    re.search(r"add_executable\(\s*(\S+)\s+src/([\w/]+)/[^/\s]+\.cpp", text)
                if m and m.group(2) in by_name and m.group(1) not in by_name[m.group(2)].library:
                    said = " ".join(sorted(by_name[m.group(2)].library)) or "none"
                    faults.append(f"{cmake_rel}:{n}: makes {m.group(1)} of src/{m.group(2)}, but the "
                                  f"table says {said}")

    if drawing is None:
        faults.append(f"{page_rel}: no drawing after the line {DRAWING_MARK}")
    else:
        faults += check_drawing(drawing, rows, by_name, page_rel)

    print(f"{len(rows)} layers, {len(sources)} files, {includes} includes checked", file=out)
    return faults


def check_drawing(drawing, rows, by_name, page_rel):
    """The drawing is a grid: numbered rows, bottom 0, and columns from no Qt (left) to widgets
    (right), named on its first line. Each layer is drawn once, above every layer it stands on and
    never to the left of one."""
    faults = []
    lines = [l for l in drawing.split("\n") if l.strip()]
    if not lines:
        return [f"{page_rel}: the drawing of the layers is empty"]
    starts = [m.start() for m in re.finditer(r"(?<=  )\S", lines[0])]
    if len(starts) < 2:
        return [f"{page_rel}: the drawing's first line names no columns"]
    place, level = {}, None
    for text in lines[1:]:
        m = re.match(r"\s*(\d+)\s", text)
        if m:
            level = int(m.group(1))
        if level is None:
            continue
        text = re.sub(r"\([^)]*\)", lambda p: " " * len(p.group(0)), text)
        for t in re.finditer(r"[A-Za-z0-9_]+(?:/[A-Za-z0-9_]+)*", text):
            if t.group(0) in by_name:
                column = sum(1 for x in starts if x <= t.start()) - 1
                if t.group(0) in place:
                    faults.append(f"{page_rel}: the drawing shows {t.group(0)} twice")
                place[t.group(0)] = (level, column)
    last = len(starts) - 1
    for row in rows:
        if row.name not in place:
            faults.append(f"{page_rel}: the drawing of the layers leaves out {row.name}")
            continue
        level, column = place[row.name]
        widgets = "Widgets" in row.qt
        if (column == 0 and row.qt) or (column == last) != widgets or column < 0:
            faults.append(f"{page_rel}: the drawing puts {row.name} in the wrong column for its Qt")
        for used in row.uses:
            if used in place and (place[used][0] >= level or place[used][1] > column):
                faults.append(f"{page_rel}: the drawing puts {row.name} (row {level}, column {column}) "
                              f"not above {used} (row {place[used][0]}, column {place[used][1]}), "
                              f"or left of it, though it stands on it")
    return faults


def self_test():
    """A tree with one wrong include, one Qt header where none may be, and a folder with no row."""
    page = """# Layers
<!-- layer table -->
| layer | target | Qt | stands on |
|---|---|---|---|
| `app` | `app_lib` | Core | `low`, `qtpart` |
| `qtpart` | — | Core | `low` |
| `low` | `low_lib` | — | — |

<!-- layer drawing -->
```text
 row  no Qt    Qt Core    Widgets
  2            app
  1            qtpart
  0   low
```
"""
    files = {
        "docs/architecture.md": page,
        "src/app/App.cpp": '#include "low/Low.h"\n#include "qtpart/Q.h"\n#include <QString>\n',
        "src/qtpart/Q.h": '#pragma once\n#include "low/Low.h"\n',
        "src/low/Low.h": '#pragma once\n#include <vector>\n\n#include "app/App.h"\n#include <QObject>\n',
        "src/app/App.h": "#pragma once\n",
        "src/stray/Stray.h": "#pragma once\n",
        "CMakeLists.txt": "vx36_folder_library(wrong_lib src/low)\n",
    }
    expected = [
        'src/low/Low.h:4: low includes "app/App.h" of app',
        "src/low/Low.h:5: low builds with no Qt, yet includes <QObject>",
        "src/stray has no row",
        "CMakeLists.txt:1: makes wrong_lib of src/low",
    ]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        faults = check(root, [], {}, sys.stdout)
    ok = True
    for want in expected:
        if not any(want in fault for fault in faults):
            print(f"self-test: not caught: {want}")
            ok = False
    if len(faults) != len(expected):
        print("self-test: expected exactly these faults:\n  " + "\n  ".join(expected))
        print("found:\n  " + "\n  ".join(faults))
        ok = False
    print("self-test " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--qt-include", default="", help="Qt's include directories, ':' or ';' between them")
    parser.add_argument("--group", action="append", default=[], help="NAME=FILE,FILE...")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    qt_dirs = [d for d in re.split(r"[:;]", args.qt_include) if d]
    if not qt_dirs:
        # Without Qt's headers a Qt header's module cannot be told: that would pass by not checking.
        print("no Qt include directory given (--qt-include): cannot tell Qt headers' modules")
        return 1
    groups = {}
    for g in args.group:
        name, _, files = g.partition("=")
        groups[name] = [f for f in re.split(r"[,;]", files) if f]
    faults = check(os.path.abspath(args.root), qt_dirs, groups, sys.stdout)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
