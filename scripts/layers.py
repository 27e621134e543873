#!/usr/bin/env python3
"""The layering check of the test script.

Floors, lowest first (README, "Layout"): a unit may include and link only
what stands on a lower floor of another folder, or its own folder. Folders
on one floor never use each other. Widget-free files include no widget
header and no file of a ui/ folder; widget-free libraries link no _ui
library and no Qt module beyond Core.
The library graph from the CMake links must have no cycle.

Usage: layers.py [SOURCE_ROOT]   (default: the tree this script is in)
Prints every offence and exits 1 when there is one."""
import os
import re
import sys

RANK = {"platform": 0, "foundation": 1, "textview": 2, "script": 2, "server": 3, "channels": 4,
        "automation": 5, "services": 5, "shell": 6, "app": 7}
SCRIPT_UI_RANK = 5.5  # script windows and the debugger stand above automation and services

UI_SUFFIX = re.compile(r"_(dialog|form|widget|ui)\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
WIDGETS = re.compile(r'^\s*#\s*include\s+<(QtWidgets/|Q(Widget|Dialog|MainWindow|MdiArea|Menu|MenuBar|Label|'
                     r'PushButton|LineEdit|ListWidget|TreeWidget|MessageBox|Application|PlainTextEdit|'
                     r'ComboBox|CheckBox|Splitter|ScrollBar|Action)\b)')
SUBSYSTEM = re.compile(r"vemba_subsystem\s*\(([^)]*)\)", re.S)
LINKS = re.compile(r"target_link_libraries\s*\(([^)]*)\)", re.S)


def unit_floor(rel):
    """(folder, rank, ui) of a path below src/, or None outside the floors."""
    parts = rel.split("/")
    top = parts[0]
    if top not in RANK or len(parts) < 2:
        return None
    ui = top == "app" or "ui" in parts[1:-1] or bool(UI_SUFFIX.search(parts[-1]))
    rank = SCRIPT_UI_RANK if top == "script" and ui else RANK[top]
    return top, rank, ui


def lib_floor(lib):
    """(folder, rank, ui) of a vemba_ library, None for any other target."""
    m = re.fullmatch(r"vemba_([a-z]+?)(_ui)?", lib)
    if not m or m.group(1) not in RANK:
        return None
    top = m.group(1)
    ui = bool(m.group(2)) or top == "app"  # the composition root is all ui
    return top, SCRIPT_UI_RANK if top == "script" and ui else RANK[top], ui


def uses(me, other):
    """Why `me` may not use `other` (floor triples), or None when it may."""
    if other[0] == me[0]:
        return "a widget-free unit uses a ui unit" if other[2] and not me[2] else None
    if other[1] > me[1]:
        return "climbs from floor %g to floor %g" % (me[1], other[1])
    if other[1] == me[1]:
        return "uses a folder on its own floor"
    if other[2] and not me[2]:
        return "a widget-free unit uses a ui unit"
    return None


def check_includes(src, bad):
    for root, _, files in os.walk(src):
        for fn in sorted(files):
            if not fn.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, fn)
            rel = os.path.relpath(path, src)
            me = unit_floor(rel)
            if me is None:
                continue
            with open(path, errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        other = unit_floor(m.group(1))
                        why = other and uses(me, other)
                        if why:
                            bad.append("src/%s:%d: includes %s: %s" % (rel, n, m.group(1), why))
                    elif not me[2] and WIDGETS.match(line):
                        bad.append("src/%s:%d: a widget-free unit includes a widget header" % (rel, n))


def words(text):
    return [w for w in re.sub(r"#.*", "", text).split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")]


def read_links(src):
    """{library: [(linked target, CMakeLists path)]} from every CMakeLists.txt below src/."""
    links = {}
    for root, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(root, "CMakeLists.txt")
        text = open(path, errors="replace").read()
        for m in SUBSYSTEM.finditer(text):
            w = words(m.group(1))
            name, core, ui, part = w[0], [], [], None
            for x in w[1:]:
                if x in ("CORE_LINKS", "UI_LINKS"):
                    part = core if x == "CORE_LINKS" else ui
                elif part is not None:
                    part.append(x)
            links.setdefault("vemba_" + name, []).extend((x, path) for x in ["Qt6::Core"] + core)
            links.setdefault("vemba_%s_ui" % name, []).extend(
                (x, path) for x in ["vemba_" + name, "Qt6::Widgets"] + ui)
        for m in LINKS.finditer(text):
            w = words(m.group(1))
            links.setdefault(w[0], []).extend((x, path) for x in w[1:])
    return links


def check_links(src, bad):
    links = read_links(src)
    for lib, targets in sorted(links.items()):
        me = lib_floor(lib)
        for target, path in targets:
            where = os.path.relpath(path, os.path.dirname(src))
            if me and target.startswith("Qt6::") and not me[2] and target != "Qt6::Core":
                bad.append("%s: widget-free library %s links %s" % (where, lib, target))
            other = lib_floor(target)
            why = me and other and uses(me, other)
            if why:
                bad.append("%s: %s links %s: %s" % (where, lib, target, why))
    # A cycle in the library graph, by depth-first search.
    graph = {lib: sorted({t for t, _ in ts if t in links}) for lib, ts in links.items()}
    state, stack = {}, []

    def visit(lib):
        state[lib] = 1
        stack.append(lib)
        for t in graph[lib]:
            if state.get(t) == 1:
                bad.append("library cycle: " + " -> ".join(stack[stack.index(t):] + [t]))
            elif t not in state:
                visit(t)
        stack.pop()
        state[lib] = 2

    for lib in sorted(graph):
        if lib not in state:
            visit(lib)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    src = os.path.join(root, "src")
    bad = []
    check_includes(src, bad)
    check_links(src, bad)
    for b in bad:
        print(b)
    if bad:
        print("layering: %d offences" % len(bad))
        return 1
    print("layering: no include climbs a floor and the library graph has no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
