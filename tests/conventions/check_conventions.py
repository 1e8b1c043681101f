#!/usr/bin/env python3
"""Checks the rules of docs/conventions.md that a machine can check: which folder may include
which, and that every source file is formatted as .clang-format says.

Usage: check_conventions.py REPO_ROOT [CLANG_FORMAT]
Prints one line per breach and exits 1 when there is any."""
import os
import re
import subprocess
import sys

SOURCE = re.compile(r'\.(h|hpp|c|cc|cpp)$')
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)

# What each folder may include of the project, by path prefix; the longest matching folder wins.
OURS = ('pmcode/', 'common/', 'formats/', 'updates/', 'client/', 'updater/', 'swf/', 'site/', 'tools/', 'tests/', 'bench/',
        'fuzz/')
BASE = ('pmcode/', 'common/', 'formats/')
MAY_INCLUDE = {
    'pmcode/': ('pmcode/',),
    'common/': ('common/', 'pmcode/'),
    'formats/': BASE,
    'updates/': BASE + ('updates/',),
    'client/platform/': BASE + ('client/platform/',),
    'client/core/': BASE + ('updates/', 'client/platform/', 'client/core/', 'swf/'),
    'client/gui/': BASE + ('updates/', 'client/platform/', 'client/core/', 'client/gui/', 'swf/'),
    # The pictures serve the widgets and know none of them.
    'client/gui/theme/': BASE + ('client/platform/', 'client/core/', 'client/gui/theme/'),
    'client/app/': BASE + ('updates/', 'client/', 'swf/'),
    'updater/core/': BASE + ('updates/', 'updater/core/'),
    'updater/gui/': BASE + ('updates/', 'updater/'),
    'updater/': BASE + ('updates/', 'updater/'),
    'swf/': ('common/', 'swf/'),
    'site/': BASE + ('site/', 'swf/'),
    'tools/': BASE + ('tools/', 'swf/', 'client/core/search/', 'client/core/notebook/', 'client/core/exam/',
        'client/core/installation.h'),
    'fuzz/': BASE + ('fuzz/', 'swf/', 'site/', 'tests/swf/'),
    'bench/': OURS,
    'tests/': OURS,
}

# Widgets headers a layer below the gui must not include (the shared theme is the one widget library in common).
WIDGETS = re.compile(r'^(QtWidgets/|Q(Widget|Dialog|MainWindow|Application|MessageBox|AbstractButton|PushButton|Label|'
                     r'LineEdit|TreeView|TableView|Menu|SystemTrayIcon|FileDialog|StyleOption\w*|Layout|\w+Layout|'
                     r'StyledItemDelegate|ScrollArea|Splitter|ToolButton|ComboBox|CheckBox|RadioButton)$)')
NO_WIDGETS = ('pmcode/', 'common/', 'formats/', 'updates/', 'client/core/', 'client/platform/', 'updater/core/')


def folder_rule(path, table):
    best = max((p for p in table if path.startswith(p)), key=len, default=None)
    return best, table.get(best)


def page_of(path):
    m = re.match(r'client/gui/pages/([^/]+)/', path)
    return m.group(1) if m else None


def include_breaches(path, text):
    folder, allowed = folder_rule(path, MAY_INCLUDE)
    for name in PROJECT_INCLUDE.findall(text):
        if not name.startswith(OURS):
            if '/' not in name and name != 'version.h' and not name.endswith('.moc'):
                yield f'{path}: include "{name}" names no path from the repository root'
            continue
        if allowed is not None and not name.startswith(allowed):
            yield f'{path}: {folder} may not include "{name}"'
        page, included_page = page_of(path), page_of(name)
        if page and included_page and page != included_page:
            yield f'{path}: a page may not include another page ("{name}")'
        if path.startswith('client/gui/mainwindow/') and included_page:
            yield f'{path}: the main window may not include a page header ("{name}")'
    if path.startswith(NO_WIDGETS) and not path.startswith('common/theme/'):
        for name in SYSTEM_INCLUDE.findall(text):
            if WIDGETS.match(name):
                yield f'{path}: no Widgets header below the gui (<{name}>)'


# Calls that run an event loop inside another: the programs' own loop in main.cpp is the only one.
NESTED_LOOP = re.compile(r'(?:\.|->)exec\(\)|\bQ(?:InputDialog|FileDialog)::get\w+\(|'
                         r'\bQMessageBox::(?:information|warning|question|critical|about)\(|\bQEventLoop\b')


def nested_loop_breaches(path, text):
    if not path.startswith(('client/', 'updater/')) or path.endswith('/main.cpp'):
        return
    for number, line in enumerate(text.split('\n'), 1):
        if NESTED_LOOP.search(line):
            yield f'{path}:{number}: a nested event loop (open the dialog and answer in its signal)'


def network_breaches(root):
    cmake = open(os.path.join(root, 'formats', 'CMakeLists.txt'), encoding='utf-8').read()
    if re.search(r'pemra_http|CURL|Qt6?::Network', cmake):
        yield 'formats/CMakeLists.txt: the formats library links a network library'


def format_breaches(root, clang_format, paths):
    result = subprocess.run([clang_format, '--dry-run', '-Werror', *paths], cwd=root, capture_output=True, text=True)
    if result.returncode != 0:
        files = sorted(set(re.findall(r'^(\S+?):\d+:\d+: error', result.stderr, re.M)))
        for f in files:
            yield f'{f}: not formatted as .clang-format says (clang-format -i {f})'
        if not files:
            yield 'clang-format failed: ' + result.stderr.strip()


def main():
    root = sys.argv[1]
    clang_format = sys.argv[2] if len(sys.argv) > 2 else 'clang-format'
    listed = subprocess.run(['git', 'ls-files'], cwd=root, capture_output=True, text=True)
    if listed.returncode == 0:
        paths = [p for p in listed.stdout.split() if SOURCE.search(p)]
    else:  # a copy without git: walk the tree, leaving build output out
        paths = [os.path.relpath(os.path.join(d, f), root) for d, dirs, fs in os.walk(root)
                 if not os.path.relpath(d, root).startswith(('build', '.'))
                 for f in fs if SOURCE.search(f)]
    breaches = []
    for path in paths:
        with open(os.path.join(root, path), encoding='utf-8') as f:
            text = f.read()
        breaches += include_breaches(path, text)
        breaches += nested_loop_breaches(path, text)
    breaches += network_breaches(root)
    breaches += format_breaches(root, clang_format, paths)
    for b in breaches:
        print(b)
    print(f'{len(paths)} files checked, {len(breaches)} breaches')
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main())
