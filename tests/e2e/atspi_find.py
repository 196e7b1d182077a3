"""Finds a control of a running program through the accessibility bus (AT-SPI), by its
accessible name and role, as a screen reader would; run with the desktop's session bus.

usage: atspi_find.py --start                 starts the session's accessibility bus
       atspi_find.py PID NAME [ROLE]         prints "x y width height" of the first
                                             control on screen with that name (and role;
                                             "A|B" for a name in either language),
                                             then "enabled" or "disabled" and its
                                             description (a tooltip) on a second line
Ends with status 1 when there is none."""

import sys

import pyatspi


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def find(node, names, role):
    try:
        if node.name in names and (role is None or node.getRoleName() == role) and showing(node):
            return node
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:   # a control that went while it was read
        return None
    for child in children:
        found = child is not None and find(child, names, role)
        if found:
            return found
    return None


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    if sys.argv[1] == "--start":
        return 0
    pid, name = int(sys.argv[1]), sys.argv[2]
    role = sys.argv[3] if len(sys.argv) > 3 else None
    for index in range(desktop.childCount):
        try:
            application = desktop.getChildAtIndex(index)
            if application is None or application.get_process_id() != pid:
                continue
        except Exception:   # a program that has ended
            continue
        control = find(application, name.split("|"), role)
        if control:
            extents = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(extents.x, extents.y, extents.width, extents.height)
            enabled = control.getState().contains(pyatspi.STATE_ENABLED)
            print("enabled" if enabled else "disabled", control.description or "")
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
