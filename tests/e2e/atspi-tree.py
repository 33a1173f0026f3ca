#!/usr/bin/env python3
"""Reads a running program through the AT-SPI bus, as a screen reader does.

    atspi-tree.py <application name>

Prints one line per accessible object that is showing, depth first:
    <role>|<name>|<description>|<states>
where states lists "focused" and "selected" when they hold. Exits 1 when the application is
not on the bus.
"""
import sys

import pyatspi

WATCHED = ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_SELECTED, "selected"))


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING) and depth > 0:
        return
    flags = ",".join(word for state, word in WATCHED if states.contains(state))
    name = (node.name or "").replace("\n", " ")
    description = (node.description or "").replace("\n", " ")
    out.append(f"{node.getRoleName()}|{name}|{description}|{flags}")
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), depth + 1, out)


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == wanted:
            lines = []
            walk(app, 0, lines)
            print("\n".join(lines))
            return 0
    print(f"{wanted} is not on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
