#!/usr/bin/python3
"""Keeps the layer table of docs/architecture.md true to the sources and to what CMake links.

The page holds the one table of layers, top to bottom: each row a folder of src/ (or a named group
of files or folders), the CMake target made of it, the Qt modules it builds with and the layers it
stands on; and a table of the other libraries: the headers each is used through, its CMake target
and the layers that may use it. This check reads every #include in src/ and fails, naming file and
line, when

- a file includes a header of a layer its own layer does not stand on, directly or through the
  layers below it (a layer may use everything under the layers it names);
- a file includes a Qt header (<QString>, <QtCore/QString>, <qstring.h>) of a module its layer's
  row does not name;
- a file includes a header of another library (<mosquitto.h>, <sys/socket.h>) outside the layers
  that may use it;
- a folder of src/ has no row, or a row names a folder that is gone;
- the table itself is no diagram: a row stands on a row above it or on one that is not there, or
  says it builds with less Qt than what it stands on;
- CMakeLists.txt (or cmake/) makes a folder into a target the row does not name;
- a target links, directly or through what it links, a Qt module or a library its row does not
  allow: a library of src/ by its row, a test executable by the row of the folder it tests
  (tests/ mirrors src/; --test-layer names the exceptions), and a test folder with no row fails;
- the drawing of the layers leaves a layer out, or puts one beside, below or left of a layer it
  stands on, or in the wrong column for its Qt.

  LayeringTest.py --root DIR --qt-include DIR[:DIR...] --links FILE
                  [--group NAME=PATH,PATH...] [--test-layer FOLDER=LAYER]
  LayeringTest.py --self-test     proves on a small tree of its own that each kind of fault is caught

A group takes the named files (paths absolute or from the root; a folder stands for the files
directly in it) out of their folder's layer into a layer of their own. The links file is written by
CMake (vx36_write_link_table): a line a target, "name<TAB>tests folder<TAB>linked;names".
"""

import argparse
import fnmatch
import os
import re
import sys
import tempfile

TABLE_MARK = "<!-- layer table -->"
LIBRARY_MARK = "<!-- library table -->"
DRAWING_MARK = "<!-- layer drawing -->"
NONE = {"", "-", "—", "none"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_TARGET = re.compile(r"^Qt6?::(\w+)$")


class Row:
    def __init__(self, name, library, qt, uses, line):
        self.name, self.library, self.qt, self.uses, self.line = name, library, qt, uses, line


class Library:
    def __init__(self, name, headers, targets, layers, line):
        self.name, self.headers, self.targets, self.layers, self.line = name, headers, targets, layers, line


def words(cell):
    """The names in a cell; a remark in parentheses is for the reader."""
    cell = re.sub(r"\([^)]*\)", "", cell.replace("`", "")).strip()
    return [] if cell in NONE else cell.replace(",", " ").split()


def table_after(lines, mark):
    """The cells of the table after the line `mark`, each row with its line number; the header and
    the rule left out."""
    for i, text in enumerate(lines):
        if text.strip() != mark:
            continue
        found = []
        for j in range(i + 1, len(lines)):
            cells = lines[j].strip()
            if not cells.startswith("|"):
                if found:
                    break
                continue
            cells = [c.strip() for c in cells.strip("|").split("|")]
            found.append((cells, j + 1))
        return found[2:]
    return []


def read_page(path):
    """The table's rows, top to bottom, the other libraries and the drawing's text."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows = [Row(c[0].replace("`", ""), set(words(c[1])), set(words(c[2])), words(c[3]), n)
            for c, n in table_after(lines, TABLE_MARK) if len(c) >= 4]
    libraries = [Library(c[0].replace("`", ""), words(c[1]), set(words(c[2])), words(c[3]), n)
                 for c, n in table_after(lines, LIBRARY_MARK) if len(c) >= 4]
    drawing = None
    for i, text in enumerate(lines):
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
    return rows, libraries, drawing


def qt_modules(qt_dirs):
    """Qt's headers (QWidget, qwidget.h) by name, each with the modules (Widgets) that have one."""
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


def qt_header_modules(name, qt_of, qt_dirs):
    """The Qt modules a header belongs to, or None when it is no Qt header."""
    head = name.split("/")
    if len(head) == 2 and re.match(r"Qt[A-Z]", head[0]):
        return {head[0][2:]}
    if name in qt_of:
        return qt_of[name]
    if re.match(r"Q[A-Za-z]", name):
        return {"?"} if qt_dirs else {"any"}
    return None


def read_links(path):
    """Each target's direct links and, for a test executable, the tests/ folder it is made of."""
    links, test_folders = {}, {}
    with open(path, encoding="utf-8") as f:
        for text in f:
            parts = text.rstrip("\n").split("\t")
            if len(parts) != 3 or not parts[0]:
                continue
            name, folder, linked = parts
            links[name] = [l for l in linked.split(";") if l and not l.startswith("::@")]
            if folder:
                test_folders[name] = folder
    return links, test_folders


def check(root, qt_dirs, groups, out, links_file=None, test_layers=None):
    """Every fault found, as 'file:line: what'; empty when the tree keeps the table."""
    faults = []
    page = os.path.join(root, "docs", "architecture.md")
    src = os.path.join(root, "src")
    rows, libraries, drawing = read_page(page)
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
    for lib in libraries:
        for layer in lib.layers:
            if layer not in by_name:
                faults.append(f"{page_rel}:{lib.line}: {lib.name} may be used by {layer}, which has no row")

    # Which layer each source file belongs to; a folder in a group stands for the files in it.
    grouped = {}
    for name, paths in groups.items():
        if name not in by_name:
            faults.append(f"{page_rel}: the group {name} has no row")
        for p in paths:
            full = os.path.normpath(os.path.join(root, p))
            if os.path.isdir(full):
                for fn in sorted(os.listdir(full)):
                    if fn.endswith((".h", ".cpp")):
                        grouped[os.path.join(full, fn)] = name
            else:
                grouped[full] = name
    folders = set()
    sources = []
    for dirpath, _, filenames in os.walk(src):
        for fn in sorted(filenames):
            if fn.endswith((".h", ".cpp")):
                path = os.path.normpath(os.path.join(dirpath, fn))
                folder = os.path.relpath(dirpath, src).replace(os.sep, "/")
                if path not in grouped:
                    folders.add(folder)
                sources.append((path, grouped.get(path, folder)))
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
                    continue
                if layer not in by_name:
                    continue
                modules = qt_header_modules(name, qt_of, qt_dirs)
                if modules is not None:
                    if not by_name[layer].qt:
                        faults.append(f"{rel}:{n}: {layer} builds with no Qt, yet includes <{name}>")
                    elif "any" not in modules and not modules & by_name[layer].qt:
                        faults.append(f"{rel}:{n}: <{name}> is Qt {'/'.join(sorted(modules))}, "
                                      f"which {layer} does not build with")
                    continue
                for lib in libraries:
                    if any(fnmatch.fnmatchcase(name, h) for h in lib.headers) and layer not in lib.layers:
                        faults.append(f"{rel}:{n}: {layer} includes <{name}> of {lib.name}, which only "
                                      f"{', '.join(lib.layers) or 'no layer'} may use")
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

    if links_file is not None:
        faults += check_links(links_file, rows, by_name, allowed, libraries, test_layers or {})

    if drawing is None:
        faults.append(f"{page_rel}: no drawing after the line {DRAWING_MARK}")
    else:
        faults += check_drawing(drawing, rows, by_name, page_rel)

    print(f"{len(rows)} layers, {len(sources)} files, {includes} includes checked", file=out)
    return faults


def check_links(links_file, rows, by_name, allowed, libraries, test_layers):
    """What each library of the table and each test executable links, all the way down, against
    its row: Qt modules the row names, other libraries only where a layer it reaches may use them."""
    links, test_folders = read_links(links_file)
    faults = []
    if not links:
        return [f"{links_file}: no targets"]
    library_of = {t: lib for lib in libraries for t in lib.targets}

    def closure(target):
        seen, todo = set(), [target]
        while todo:
            t = todo.pop()
            for l in links.get(t, []):
                if l not in seen:
                    seen.add(l)
                    todo.append(l)
        return seen

    def judge(target, what, row):
        linked = closure(target)
        qt = {QT_TARGET.match(l).group(1) for l in linked if QT_TARGET.match(l)}
        if qt - row.qt:
            faults.append(f"{what} links Qt {' '.join(sorted(qt - row.qt))}, which {row.name} does not "
                          f"build with")
        for l in sorted(linked):
            lib = library_of.get(l)
            if lib and not allowed[row.name] & set(lib.layers):
                faults.append(f"{what} links {lib.name} ({l}), which only {', '.join(lib.layers) or 'no layer'} "
                              f"may use")

    for row in rows:
        for target in sorted(row.library & set(links)):
            judge(target, f"CMake target {target}", row)
    for target, folder in sorted(test_folders.items()):
        layer = test_layers.get(folder)
        if layer is None:
            parts = folder.split("/")
            layer = next(("/".join(parts[:k]) for k in range(len(parts), 0, -1)
                          if "/".join(parts[:k]) in by_name), None)
        if layer not in by_name:
            faults.append(f"tests/{folder}: the test executable {target} tests no layer of the table")
            continue
        judge(target, f"tests/{folder}: the test executable {target} (layer {layer})", by_name[layer])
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


# ---- self-test -----------------------------------------------------------------------------------

# A small tree that keeps its table: a widget layer, a Qt Core layer, a core layer with a group of
# files beside it, a layer that may use sockets and one that may use a broker library.
SELF_TEST_PAGE = """# Layers
<!-- layer drawing -->
```text
 row  no Qt    Qt Core    Widgets
  3                       win
  2            app
  1   sock     qtpart
      broker low/pure
  0   low
```

<!-- layer table -->
| layer | target | Qt | stands on |
|---|---|---|---|
| `win` | `win_lib` | Core Widgets | `app` |
| `app` | `app_lib` | Core | `low`, `qtpart`, `sock`, `broker` |
| `qtpart` | — | Core | `low` |
| `sock` | `sock_lib` | — | `low` |
| `broker` | `broker_lib` | — | `low` |
| `low/pure` | `pure_lib` | — | `low` |
| `low` | `low_lib` | — | — |

<!-- library table -->
| library | headers | CMake target | layers that may use it |
|---|---|---|---|
| libbroker | `broker.h` | `PkgConfig::BROKER` | `broker` |
| sockets | `sys/socket.h`, `netinet/*` | — | `sock` |
"""

SELF_TEST_TREE = {
    "docs/architecture.md": SELF_TEST_PAGE,
    "src/win/Win.cpp": '#include "app/App.h"\n#include <QWidget>\n#include <qstring.h>\n',
    "src/app/App.cpp": '#include "low/Low.h"\n#include "qtpart/Q.h"\n#include <QString>\n#include <QtCore/qobject.h>\n',
    "src/app/App.h": "#pragma once\n",
    "src/qtpart/Q.h": '#pragma once\n#include "low/Low.h"\n',
    "src/sock/Sock.cpp": '#include <sys/socket.h>\n#include <netinet/in.h>\n#include "low/Low.h"\n',
    "src/broker/Broker.cpp": '#include <broker.h>\n#include <vector>\n',
    "src/low/Low.h": "#pragma once\n#include <vector>\n#include <poll.h>\n",
    "src/low/Pure.h": '#pragma once\n#include "low/Low.h"\n',
    "CMakeLists.txt": "vx36_folder_library(low_lib src/low)\n",
    "qt/QtCore/QString": "", "qt/QtCore/qstring.h": "", "qt/QtCore/QObject": "", "qt/QtCore/qobject.h": "",
    "qt/QtWidgets/QWidget": "", "qt/QtWidgets/qwidget.h": "",
    "links.txt": "win_lib\t\tapp_lib;Qt6::Widgets\n"
                 "app_lib\t\tlow_lib;sock_lib;broker_lib;Qt6::Core\n"
                 "broker_lib\t\tlow_lib;PkgConfig::BROKER\n"
                 "sock_lib\t\tlow_lib\n"
                 "low_lib\t\t\n"
                 "pure_lib\t\tlow_lib\n"
                 "support\t\tlow_lib;GTest::gtest\n"
                 "qtsupport\t\tsupport;Qt6::Widgets\n"
                 "low_tests\tlow\tlow_lib;support\n"
                 "pure_tests\tlow/pure/more\tpure_lib;support\n"
                 "app_tests\tapp\tapp_lib;support\n"
                 "glue_tests\tapp/glue\twin_lib;support\n",
}

# One case a kind of fault: the files the case changes (None removes one; a line of links.txt takes
# the place of its target's line), and the faults it must give: the one it is about, and where a
# change cannot help but break two rules, both.
SELF_TEST_CASES = [
    ("an include of a layer it does not stand on",
     {"src/low/Low.h": '#pragma once\n#include "app/App.h"\n'}, 'src/low/Low.h:2: low includes "app/App.h" of app'),
    ("an include of a file that is not there",
     {"src/low/Low.h": '#pragma once\n#include "low/Gone.h"\n'}, 'src/low/Low.h:2: includes "low/Gone.h", which is no file'),
    ("a Qt header in a layer with no Qt",
     {"src/low/Low.h": "#pragma once\n#include <QObject>\n"}, "src/low/Low.h:2: low builds with no Qt, yet includes <QObject>"),
    ("a lower-case Qt header in a layer with no Qt",
     {"src/low/Low.h": "#pragma once\n#include <qstring.h>\n"}, "src/low/Low.h:2: low builds with no Qt, yet includes <qstring.h>"),
    ("a Qt header of a module the row does not name",
     {"src/app/App.h": "#pragma once\n#include <QWidget>\n"}, "src/app/App.h:2: <QWidget> is Qt Widgets, which app does not"),
    ("a lower-case Qt header of a module the row does not name",
     {"src/app/App.h": "#pragma once\n#include <qwidget.h>\n"}, "src/app/App.h:2: <qwidget.h> is Qt Widgets, which app does not"),
    ("a module's Qt header of a module the row does not name",
     {"src/app/App.h": "#pragma once\n#include <QtWidgets/qwidget.h>\n"},
     "src/app/App.h:2: <QtWidgets/qwidget.h> is Qt Widgets, which app does not"),
    ("another library's header outside its layers",
     {"src/app/App.h": "#pragma once\n#include <broker.h>\n"}, "src/app/App.h:2: app includes <broker.h> of libbroker, which only broker"),
    ("a socket header outside the layers that own sockets",
     {"src/low/Low.h": "#pragma once\n#include <netinet/tcp.h>\n"}, "src/low/Low.h:2: low includes <netinet/tcp.h> of sockets, which only sock"),
    ("a folder with no row",
     {"src/stray/Stray.h": "#pragma once\n"}, "docs/architecture.md: src/stray has no row"),
    ("a row whose folder is gone",
     {"src/qtpart/Q.h": None, "src/app/App.cpp": '#include "low/Low.h"\n'}, "qtpart is a row but no folder of src/"),
    ("a row that stands on a row above it",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("| `low` | `low_lib` | — | — |", "| `low` | `low_lib` | — | `sock` |")},
     ["low stands on sock, a row above it", "the drawing puts low (row 0, column 0) not above sock"]),
    ("a row that stands on a row that is not there",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("| `low` | `low_lib` | — | — |", "| `low` | `low_lib` | — | `gone` |")},
     "low stands on gone, which has no row"),
    ("a row with less Qt than a row it stands on",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("| `qtpart` | — | Core |", "| `qtpart` | — | Core Network |")},
     "app stands on qtpart but does not name its Qt Network"),
    ("a library's row naming a layer with no row",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("| — | `sock` |", "| — | `sock`, `gone` |")},
     "sockets may be used by gone, which has no row"),
    ("CMake making a folder into another target than the table says",
     {"CMakeLists.txt": "vx36_folder_library(wrong_lib src/low)\n"}, "CMakeLists.txt:1: makes wrong_lib of src/low"),
    ("a file of a group that is missing",
     {"src/low/Pure.h": None}, "src/low/Pure.h: named in the group low/pure but missing"),
    ("a library of the table linking Qt its row does not name",
     {"links.txt": "sock_lib\t\tlow_lib;Qt6::Core\n"}, "CMake target sock_lib links Qt Core, which sock does not"),
    ("a core test linking Qt Widgets through what it links",
     {"links.txt": "low_tests\tlow\tlow_lib;qtsupport\n"},
     "tests/low: the test executable low_tests (layer low) links Qt Widgets, which low does not"),
    ("a library of the table linking another library outside its layers",
     {"links.txt": "sock_lib\t\tlow_lib;broker_lib\n"}, "CMake target sock_lib links libbroker (PkgConfig::BROKER), which only broker"),
    ("a test linking another library its layer does not reach",
     {"links.txt": "pure_tests\tlow/pure/more\tpure_lib;support;broker_lib\n"},
     "tests/low/pure/more: the test executable pure_tests (layer low/pure) links libbroker"),
    ("a test of a folder with no row",
     {"links.txt": "stray_tests\tstray\tlow_lib\n"}, "tests/stray: the test executable stray_tests tests no layer"),
    ("a drawing that leaves a layer out",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("      broker low/pure\n", "      broker\n")},
     "the drawing of the layers leaves out low/pure"),
    ("a drawing that shows a layer twice",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("  3                       win", "  4                       win\n  3                       win")},
     "the drawing shows win twice"),
    ("a drawing with a layer in the wrong column for its Qt",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("  3                       win", "  3            win")},
     "the drawing puts win in the wrong column for its Qt"),
    ("a drawing with a layer not above one it stands on",
     {"docs/architecture.md": SELF_TEST_PAGE.replace("  2            app\n  1   sock ", "  2   sock     app\n  1        ")},
     "the drawing puts app (row 2, column 1) not above sock"),
]


def self_test():
    """The small tree passes as it is; each case changes it and must give its one fault."""
    def run(changes):
        files = dict(SELF_TEST_TREE)
        links = files["links.txt"]
        for rel, text in changes.items():
            if rel == "links.txt":
                # A line of the case takes the place of the tree's line for the same target.
                for line in text.splitlines(keepends=True):
                    name = line.split("\t")[0]
                    kept = [l for l in links.splitlines(keepends=True) if l.split("\t")[0] != name]
                    links = "".join(kept) + line
                text = links
            files[rel] = text
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                if text is None:
                    continue
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            quiet = open(os.devnull, "w")
            with quiet:
                return check(root, [os.path.join(root, "qt")], {"low/pure": ["src/low/Pure.h"]}, quiet,
                             os.path.join(root, "links.txt"), {"app/glue": "win"})

    ok = True
    faults = run({})
    if faults:
        print("self-test: the tree that keeps its table gives faults:\n  " + "\n  ".join(faults))
        ok = False
    for what, changes, want in SELF_TEST_CASES:
        faults = run(changes)
        wants = [want] if isinstance(want, str) else want
        if len(faults) != len(wants) or not all(any(w in f for f in faults) for w in wants):
            print(f"self-test: {what}: expected exactly\n  " + "\n  ".join(wants) + "\nfound:\n  " + "\n  ".join(faults))
            ok = False
    print(f"self-test: {len(SELF_TEST_CASES)} kinds of fault " + ("each caught" if ok else "FAILED"))
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--qt-include", default="", help="Qt's include directories, ':' or ';' between them")
    parser.add_argument("--links", help="what each target links, as CMake wrote it (vx36_write_link_table)")
    parser.add_argument("--group", action="append", default=[], help="NAME=PATH,PATH...")
    parser.add_argument("--test-layer", action="append", default=[],
                        help="FOLDER=LAYER: the layer whose tests tests/FOLDER holds, where the folder does not say")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    qt_dirs = [d for d in re.split(r"[:;]", args.qt_include) if d]
    if not qt_dirs:
        # Without Qt's headers a Qt header's module cannot be told: that would pass by not checking.
        print("no Qt include directory given (--qt-include): cannot tell Qt headers' modules")
        return 1
    if not args.links or not os.path.isfile(args.links):
        print(f"no links file (--links {args.links or ''}): cannot check what the targets link")
        return 1
    groups = {}
    for g in args.group:
        name, _, paths = g.partition("=")
        groups[name] = [p for p in re.split(r"[,;]", paths) if p]
    test_layers = dict(t.partition("=")[::2] for t in args.test_layer)
    faults = check(os.path.abspath(args.root), qt_dirs, groups, sys.stdout, args.links, test_layers)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
