#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# What a screen reader gets from the running program, read from the
# accessibility bus with pyatspi: the windows of the application "Parcelo",
# the roles, names and states of what they show. Used by
# screen_reader_names.sh; each call reads the bus afresh.
#
#   screen_reader_names.py window NAME
#       waits for a window of that name (also a minimized one)
#   screen_reader_names.py check NAME [ROLE=NAME ...]
#       waits for the window and fails on each control it shows that a person
#       can reach and that has no name; each ROLE=NAME must be shown in it
#   screen_reader_names.py press NAME ROLE=NAME
#       does the first action (press, toggle, click) of a control or menu item
#       of the window
import os
import sys
import time

import pyatspi

# The roles of the controls a person works with and a screen reader stops at.
CONTROL_ROLES = {
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX,
    pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_PAGE_TAB,
}
# Their items (lines, cells, menu entries) are named by their text.
NOT_ENTERED = {
    pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU,
}
WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW, pyatspi.ROLE_ALERT}
# How long a window is waited for.
WAIT_SECONDS = float(os.environ.get('PARCELO_BUS_WAIT', '15'))


def fail(text):
    print('FAIL: ' + text, file=sys.stderr)
    sys.exit(1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == 'Parcelo':
            return app
    return None


def find_window(name):
    deadline = time.monotonic() + WAIT_SECONDS
    seen = []
    while time.monotonic() < deadline:
        app = application()
        if app is not None:
            seen = []
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is None:
                    continue
                seen.append(f'{window.getRoleName()} {window.name!r}')
                if window.name == name:
                    return window
        time.sleep(0.2)
    fail(f'no window {name!r} on the bus; there are: {", ".join(seen) or "none"}')


def shown(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def controls(acc, path=''):
    """Every object below acc that it shows, with its path of roles and names."""
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None or not shown(child):
            continue
        where = f'{path}/{child.getRoleName()}[{i}] {child.name!r}'
        yield child, where
        if child.getRole() not in NOT_ENTERED:
            yield from controls(child, where)


def everything(acc):
    """Every object below acc, shown or not (the items of closed menus)."""
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from everything(child)


def parse(expected):
    role, sep, name = expected.partition('=')
    if not sep:
        fail(f'expected ROLE=NAME, got {expected!r}')
    return role, name


def find_control(window, expected):
    role, name = parse(expected)
    for acc, _ in controls(window):
        if acc.getRoleName() == role and acc.name == name:
            return acc
    return None


def check(name, expectations):
    window = find_window(name)
    faults = []
    if window.getRole() not in WINDOW_ROLES:
        faults.append(f'{name!r} reads as {window.getRoleName()}, not as a window')
    for acc, where in controls(window):
        state = acc.getState()
        reachable = state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_ENABLED)
        if (acc.getRole() in CONTROL_ROLES or reachable) and not acc.name.strip():
            faults.append(f'{name!r}: {where} has no name')
    for expected in expectations:
        if find_control(window, expected) is None:
            faults.append(f'{name!r} shows no {expected}')
    if faults:
        fail('\n'.join(faults))
    print(f'{name}: every control has a name')


def press(name, expected):
    window = find_window(name)
    role, label = parse(expected)
    acc = next((a for a in everything(window) if a.getRoleName() == role and a.name == label), None)
    if acc is None:
        fail(f'{name!r} shows no {expected}')
    action = acc.queryAction()
    if action.nActions == 0:
        fail(f'{expected} in {name!r} has no action')
    action.doAction(0)


def main(argv):
    if len(argv) >= 2 and argv[0] == 'window':
        find_window(argv[1])
    elif len(argv) >= 2 and argv[0] == 'check':
        check(argv[1], argv[2:])
    elif len(argv) == 3 and argv[0] == 'press':
        press(argv[1], argv[2])
    else:
        fail('usage: screen_reader_names.py window NAME | check NAME [ROLE=NAME ...] | press NAME ROLE=NAME')


main(sys.argv[1:])
