#!/usr/bin/env python3
"""Checks that the tree's includes run one way: each room of the library may
include only the rooms below it, as the README's "How the code is laid out"
says. Prints every include that runs the wrong way and exits 1 when there is
one.

    tools/check-includes.py [TOP]
"""
import os
import re
import sys

# What each room may include besides itself. The programs, the tests, the
# benchmarks and the fuzzers sit above everything and are not checked.
ALLOWED = {
    'platform': set(),
    'catalogue': {'platform'},
    'playback': {'catalogue', 'platform'},
    'startup': {'platform'},
    'ui': {'startup', 'playback', 'catalogue', 'platform'},
    'checker': {'ui', 'startup', 'playback', 'catalogue', 'platform'},
    'fleet': {'platform'},
    'kiosk': {'fleet', 'ui', 'startup', 'playback', 'catalogue', 'platform'},
}
# Within ui/: the pure rules and the controls know no window, no access and
# no work done ahead.
UI_LOWER = {'ui/rules', 'ui/controls'}
UI_UPPER = {'ui/forms', 'ui/access', 'ui/prepare'}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    wrong = []
    for room in ALLOWED:
        for folder, _, files in os.walk(os.path.join(top, room)):
            for name in files:
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, top)
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    target = included.split('/')[0]
                    if '/' not in included or target not in ALLOWED:
                        continue
                    if target != room and target not in ALLOWED[room]:
                        wrong.append(f'{relative}: includes {included}, and {room}/ may not include {target}/')
                    sub = '/'.join(relative.split('/')[:2])
                    if sub in UI_LOWER and '/'.join(included.split('/')[:2]) in UI_UPPER:
                        wrong.append(f'{relative}: includes {included}, and {sub}/ may not include it')
    for line in wrong:
        print(line)
    if wrong:
        print(f'check-includes: {len(wrong)} include(s) run the wrong way')
        return 1
    print('check-includes: every include runs downwards')
    return 0


if __name__ == '__main__':
    sys.exit(main())
