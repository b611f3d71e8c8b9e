#!/usr/bin/env python3
"""Checks the layers: the table in docs/ARCHITECTURE.md against the build, and every include against the links.

    scripts/check-layers.py BUILD_DIR
    scripts/check-layers.py --picture

Reads what CMake knows of BUILD_DIR (configured already; its link graph by --graphviz, each target's
sources by the file API) and fails when
  - a library target's links differ from its row in the layer table (or a target has no row, or a row
    no target), or
  - a file includes a project header from a folder whose target the file's target does not link
    (directly, or through what those link publicly), or
  - the picture of the layers in docs/ARCHITECTURE.md is not the one the table gives.
Each failure is one line naming the file or target; the exit status is 1 when there is any.

--picture writes the picture from the table (every layer, every link between layers) between
<!-- picture --> and <!-- /picture --> in docs/ARCHITECTURE.md, and needs no build.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
TABLE_FILE = os.path.join(ROOT, 'docs', 'ARCHITECTURE.md')
QUERY_CLIENT = 'client-qel-layers'
# Build-order dependencies CMake adds by itself; not links.
NOT_LINKS = {'Qt6::moc', 'Qt6::uic', 'Qt6::rcc'}


PICTURE = re.compile(r'(<!-- picture -->\n)(.*?)(<!-- /picture -->)', re.S)


def read_table():
    """The rows between the markers, in table order: | `folder` | `target` | links | private links | what |"""
    text = open(TABLE_FILE, encoding='utf-8').read()
    m = re.search(r'<!-- layers -->(.*?)<!-- /layers -->', text, re.S)
    if not m:
        sys.exit(f'{TABLE_FILE}: no layer table between <!-- layers --> and <!-- /layers -->')
    rows = {}
    for line in m.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) < 4 or not cells[1].startswith('`'):
            continue

        def names(cell):
            return set(re.findall(r'`([^`]+)`', cell))

        folder = cells[0].strip('`')
        target = cells[1].strip('`')
        rows[target] = (folder, names(cells[2]), names(cells[3]))
    return rows


def picture(rows):
    """The layers as a mermaid graph: a node per row, an arrow per link to another row (dotted: privately)."""
    folders = defaultdict(list)
    for name, (folder, _, _) in rows.items():
        folders[folder].append(name)
    lines = ['```mermaid', 'graph BT']
    for name, (folder, _, _) in rows.items():
        label = f'{folder}/' if len(folders[folder]) == 1 else f'{folder}/ {name}'
        lines.append(f'  {name}["{label}"]')
    for name, (_, public, private) in rows.items():
        for dep in rows:
            if dep in public:
                lines.append(f'  {name} --> {dep}')
            elif dep in private:
                lines.append(f'  {name} -.-> {dep}')
    lines.append('```')
    return '\n'.join(lines) + '\n'


def picture_problem(rows):
    """A failure line when the picture in the architecture guide is not the table's, else None."""
    m = PICTURE.search(open(TABLE_FILE, encoding='utf-8').read())
    if not m:
        return f'{TABLE_FILE}: no picture between <!-- picture --> and <!-- /picture -->'
    if m.group(2) != picture(rows):
        return (f'{os.path.relpath(TABLE_FILE, ROOT)}: the picture of the layers is not the table\'s; '
                'scripts/check-layers.py --picture redraws it')
    return None


def write_picture(rows):
    text = open(TABLE_FILE, encoding='utf-8').read()
    if not PICTURE.search(text):
        sys.exit(f'{TABLE_FILE}: no picture between <!-- picture --> and <!-- /picture -->')
    new = PICTURE.sub(lambda m: m.group(1) + picture(rows) + m.group(3), text, count=1)
    if new != text:
        open(TABLE_FILE, 'w', encoding='utf-8').write(new)
    print(f'check-layers: the picture drawn from {len(rows)} layers in {os.path.relpath(TABLE_FILE, ROOT)}')
    return 0


def configure(build_dir):
    """Re-runs CMake's generate step in BUILD_DIR with a file-API query and a graphviz output."""
    query = os.path.join(build_dir, '.cmake', 'api', 'v1', 'query', QUERY_CLIENT)
    os.makedirs(query, exist_ok=True)
    open(os.path.join(query, 'codemodel-v2'), 'w').close()
    dot = os.path.join(tempfile.mkdtemp(prefix='qel-layers-'), 'graph.dot')
    subprocess.run(['cmake', f'--graphviz={dot}', build_dir], check=True, stdout=subprocess.DEVNULL)
    return dot


# Qt's built-in resources of a library (qt_add_resources, qt_add_translations)
# are object libraries of their own: a part of that library, not a layer.
RESOURCES = re.compile(r'_resources_\d+$')


def read_graph(dot):
    """Direct links of every target: {name: {dependency: 'public'|'private'|'interface'}}."""
    labels = {}
    edges = defaultdict(dict)
    style_of = {'': 'public', 'dotted': 'private', 'dashed': 'interface'}
    for line in open(dot, encoding='utf-8'):
        m = re.match(r'\s*"(node\d+)" \[ label = "([^"\\]+)', line)
        if m:
            labels[m.group(1)] = m.group(2)
            continue
        m = re.match(r'\s*"(node\d+)" -> "(node\d+)"(?: \[ style = (\w+) \])?', line)
        if m:
            edges[m.group(1)][m.group(2)] = style_of[m.group(3) or '']
    graph = defaultdict(dict)
    for source, targets in edges.items():
        for target, style in targets.items():
            if labels[target] not in NOT_LINKS and not RESOURCES.search(labels[target]):
                graph[labels[source]][labels[target]] = style
    return graph


def read_targets(build_dir):
    """{name: (type, [source paths relative to the root])} of every target CMake generates."""
    reply = os.path.join(build_dir, '.cmake', 'api', 'v1', 'reply')
    index = max((f for f in os.listdir(reply) if f.startswith('index-')))
    index = json.load(open(os.path.join(reply, index)))
    codemodel = index['reply'][QUERY_CLIENT]['codemodel-v2']['jsonFile']
    model = json.load(open(os.path.join(reply, codemodel)))
    targets = {}
    for ref in model['configurations'][0]['targets']:
        t = json.load(open(os.path.join(reply, ref['jsonFile'])))
        sources = [s['path'] for s in t.get('sources', []) if not s.get('isGenerated')]
        sources = [os.path.relpath(s, ROOT) if os.path.isabs(s) else s for s in sources]
        targets[t['name']] = (t['type'], [s for s in sources if not s.startswith('..')])
    return targets


def reachable(graph, target):
    """What `target` may include from: its direct links, and what those link publicly, on down."""
    seen = set(graph.get(target, {}))
    todo = list(seen)
    while todo:
        for dep, style in graph.get(todo.pop(), {}).items():
            if style != 'private' and dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def project_includes(path):
    text = open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()
    return [inc for inc in INCLUDE.findall(text) if os.path.exists(os.path.join(ROOT, inc))]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rows = read_table()
    if sys.argv[1] == '--picture':
        return write_picture(rows)
    build_dir = os.path.abspath(sys.argv[1])
    graph = read_graph(configure(build_dir))
    targets = read_targets(build_dir)
    problems = [p for p in [picture_problem(rows)] if p]

    # The table against the build.
    libraries = {n for n, (kind, _) in targets.items() if kind.endswith('_LIBRARY') and not RESOURCES.search(n)}
    # Test and benchmark helpers are not layers.
    project_libraries = {n for n in libraries if not any(s.startswith(('tests/', 'bench/')) for s in targets[n][1])}
    for name in sorted(project_libraries - rows.keys()):
        problems.append(f'{name}: a library target with no row in the layer table ({TABLE_FILE})')
    for name, (folder, public, private) in sorted(rows.items()):
        if name not in targets:
            problems.append(f'{name}: in the layer table but no such target in the build')
            continue
        built = graph.get(name, {})
        built_public = {d for d, s in built.items() if s != 'private'}
        built_private = {d for d, s in built.items() if s == 'private'}
        if built_public != public or built_private != private:
            problems.append(f'{name}: the table says links {sorted(public)}, privately {sorted(private)}; '
                            f'the build links {sorted(built_public)}, privately {sorted(built_private)}')
        for source in targets[name][1]:
            if os.path.dirname(source) != folder:
                problems.append(f'{name}: {source} is outside its folder {folder}/')

    # Which target owns a folder's headers: the libraries with sources in it.
    owners = defaultdict(set)
    for name in libraries:
        for source in targets[name][1]:
            owners[os.path.dirname(source)].add(name)

    def is_test_side(path):
        return path.startswith(('tests/', 'bench/'))

    def check(path, name, allowed):
        for inc in project_includes(path):
            folder = os.path.dirname(inc)
            if folder == os.path.dirname(path):
                continue
            # Test and benchmark helpers are shared among tests and benchmarks, never the product's.
            if is_test_side(inc):
                if not is_test_side(path):
                    problems.append(f'{path} (target {name}): includes {inc}, a test or benchmark helper')
                continue
            owner = owners.get(folder)
            if owner is None:
                problems.append(f'{path} (target {name}): includes {inc}, a folder no library owns')
            elif not owner & allowed:
                problems.append(f'{path} (target {name}): includes {inc} of {"/".join(sorted(owner))}, '
                                f'which {name} does not link')

    checked_headers = set()
    for name, (kind, sources) in sorted(targets.items()):
        if not sources:
            continue
        allowed = reachable(graph, name) | {name}
        for source in sources:
            check(source, name, allowed)
        # A library's headers are held to its own links.
        if kind.endswith('_LIBRARY'):
            for folder in {os.path.dirname(s) for s in sources}:
                if owners[folder] != {name}:
                    continue
                for header in sorted(os.listdir(os.path.join(ROOT, folder))):
                    path = os.path.join(folder, header)
                    if header.endswith('.h') and path not in checked_headers:
                        checked_headers.add(path)
                        check(path, name, allowed)

    for p in problems:
        print(p)
    if problems:
        print(f'check-layers: {len(problems)} problem(s); the layers are in {os.path.relpath(TABLE_FILE, ROOT)}')
        return 1
    print(f'check-layers: {len(rows)} layers, {len(targets)} targets, every include within its links')
    return 0


if __name__ == '__main__':
    sys.exit(main())
