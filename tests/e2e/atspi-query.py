#!/usr/bin/env python3
"""Asks a running program about one of its accessible objects over the AT-SPI bus, as a
screen reader does.

    atspi-query.py <application> extents <role> <name>
        "x y width height" of the showing object, on the screen
    atspi-query.py <application> offers <role> <name prefix>
        one line per action it offers ("action|<name>"), one per list inside it, with
        "showing" while it is open ("list|showing" or "list|"), then one per entry of those
        lists, open or not ("entry|<name>")
    atspi-query.py <application> do <role> <name prefix> <action>
        does the action

Exits 1 when the application or the object is not on the bus.
"""
import sys

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def find(node, role, matches, showing_only, depth=0):
    if node is None or depth > 40:
        return None
    showing = node.getState().contains(pyatspi.STATE_SHOWING)
    if depth > 0 and showing_only and not showing:
        return None
    if node.getRoleName() == role and matches(node.name or ""):
        return node
    for index in range(node.childCount):
        found = find(node.getChildAtIndex(index), role, matches, showing_only, depth + 1)
        if found is not None:
            return found
    return None


def entries(node, out, depth=0):
    if node is None or depth > 10:
        return
    if node.getRoleName() in ("list item", "table cell", "menu item"):
        out.append(node.name or "")
    for index in range(node.childCount):
        entries(node.getChildAtIndex(index), out, depth + 1)


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    app_name, command, role, name = sys.argv[1:5]
    app = application(app_name)
    if app is None:
        print(f"{app_name} is not on the accessibility bus", file=sys.stderr)
        return 1
    if command == "extents":
        node = find(app, role, lambda text: text == name, True)
    else:
        node = find(app, role, lambda text: text.startswith(name), True)
    if node is None:
        print(f"no {role} named {name!r} is showing", file=sys.stderr)
        return 1
    if command == "extents":
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(box.x, box.y, box.width, box.height)
    elif command == "offers":
        try:
            action = node.queryAction()
            for index in range(action.nActions):
                print(f"action|{action.getName(index)}")
        except NotImplementedError:
            pass
        names = []
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None and child.getRoleName() == "list":
                showing = child.getState().contains(pyatspi.STATE_SHOWING)
                print("list|showing" if showing else "list|")
            entries(child, names)
        for entry in names:
            print(f"entry|{entry}")
    elif command == "do":
        action = node.queryAction()
        wanted = sys.argv[5]
        for index in range(action.nActions):
            if action.getName(index) == wanted:
                action.doAction(index)
                return 0
        print(f"{role} {name!r} offers no action {wanted!r}", file=sys.stderr)
        return 1
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
