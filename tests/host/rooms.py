#!/usr/bin/env python3
"""Holds every source file of a room to the rule on the first line of the
room's CMakeLists.txt: "# May include: batch/cases, platform." A file may
include its own room's headers, those of the rooms named (a name covers the
folders below it), system headers (<...>) and generated ones (no folder).

  rooms.py ROOT [ROOM ...]   check the rooms (folders under ROOT) named, or
                             every folder whose CMakeLists.txt has a rule
  rooms.py --planted         shows that a planted wrong include is found
"""
import os
import re
import sys
import tempfile

RULE = re.compile(r'^#\s*May include:\s*(.*?)\.?\s*$')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rule_of(root, room):
    path = os.path.join(root, room, 'CMakeLists.txt')
    if not os.path.isfile(path):
        return None
    with open(path, encoding='utf-8') as f:
        match = RULE.match(f.readline())
    if not match:
        return None
    return [r.strip().rstrip('/') for r in match.group(1).split(',') if r.strip()]


def rooms_with_rules(root):
    found = []
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if f not in ('build', 'node_modules') and not f.startswith('.')]
        if 'CMakeLists.txt' in files:
            room = os.path.relpath(folder, root).replace(os.sep, '/')
            if rule_of(root, room) is not None:
                found.append(room)
    return sorted(found)


def allowed(header, room, rule):
    if '/' not in header:
        return True
    return any(header.startswith(r + '/') for r in [room] + rule)


def check(root, rooms):
    problems = []
    for room in rooms:
        rule = rule_of(root, room)
        if rule is None:
            problems.append(f'{room}: its CMakeLists.txt has no "# May include:" line')
            continue
        folder = os.path.join(root, room)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(('.h', '.cpp')):
                continue
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                if not allowed(header, room, rule):
                    problems.append(f'{room}/{name} includes "{header}"; {room} may include: {", ".join(rule)}')
    return problems


def planted():
    with tempfile.TemporaryDirectory() as root:
        for room, rule, include in [('batch/cases', 'harness, platform', 'batch/judge/Judge.h'),
                                    ('batch/judge', 'batch/cases, platform', 'batch/cases/Cases.h')]:
            os.makedirs(os.path.join(root, room))
            with open(os.path.join(root, room, 'CMakeLists.txt'), 'w') as f:
                f.write(f'# May include: {rule}.\n')
            with open(os.path.join(root, room, 'X.cpp'), 'w') as f:
                f.write(f'#include "{room}/X.h"\n#include <windows.h>\n#include "Gen.h"\n#include "{include}"\n')
        problems = check(root, rooms_with_rules(root))
        expected = ['batch/cases/X.cpp includes "batch/judge/Judge.h"; batch/cases may include: harness, platform']
        if problems != expected:
            print('the planted include was not found as it should be:', problems)
            return 1
        print('the planted include is found')
        return 0


def main(argv):
    if argv[1:] == ['--planted']:
        return planted()
    root = argv[1]
    rooms = argv[2:] or rooms_with_rules(root)
    problems = check(root, rooms)
    for p in problems:
        print(p)
    if not problems:
        print('every file of', ', '.join(rooms), 'keeps to its room\'s rule')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
