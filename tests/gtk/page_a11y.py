#!/usr/bin/python3
"""Drives the program's window through its accessibility tree (AT-SPI), as a screen reader would:
finds a control by its role and accessible name, waiting until it is there and enabled.

  page_a11y.py press ROLE NAME    activate the control (a button's click, a menu item's activation)
  page_a11y.py text ROLE NAME     print the text the control holds (an entry's value)
  page_a11y.py wait ROLE NAME     return once the control is there
  page_a11y.py seen ROLE TEXT     return once a control of that role whose name (or, for a text
                                  such as a message, its content) holds TEXT is there
  page_a11y.py watch ROLE TEXT    as seen, for a text that may be shown only briefly (a message that
                                  closes by itself): prints "watching" once it listens to the tree's
                                  changes, so that it can be started before what shows the text, and
                                  checks each part of the tree as it is added or changed rather than
                                  reading the whole tree again, which under load can take longer than
                                  the text is shown
  page_a11y.py name ROLE TEXT     print the whole name of a control of that role whose name holds TEXT
  page_a11y.py menu ROLE NAME     return once the window's own menu bar holds an entry of that role
                                  ("menu" for a submenu's title, "menu item") named NAME, and print
                                  every entry of the bar, "role|name" a line, submenus' items too

ROLE is AT-SPI's role name ("push button", "menu item", "entry", "text"), or "*" for any; NAME the accessible
name, matched whole, or the text of a label beside an unnamed control. Waits up to QUILLMOR_A11Y_TIMEOUT seconds (default 60); exits 1 when the
control never came."""
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PROGRAM = os.environ.get("QUILLMOR_A11Y_APP", "quillmor")


def labelled(label, role):
    """The control of that role beside a label (GTK's file dialogs name their file field so)."""
    parent = label.get_parent()
    for i in range(parent.get_child_count() if parent is not None else 0):
        sibling = parent.get_child_at_index(i)
        if sibling is not None and sibling.get_role_name() == role and not sibling.get_name():
            return sibling
    return None


def content(node):
    """The text a node holds (a paragraph's or a message's), when it holds any."""
    text = node.get_text_iface()
    return Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text)) if text is not None else ""


def named(node, name, partly):
    own = node.get_name() or ""
    return (name in own or name in content(node)) if partly else own == name


def find(node, role, name, depth=0, partly=False):
    if node is None or depth > 60:
        return None
    try:
        if node.get_role_name() == "label" and role != "label" and node.get_name() == name:
            beside = labelled(node, role)
            if beside is not None:
                return beside
        if role in ("*", node.get_role_name()) and named(node, name, partly):
            states = node.get_state_set()
            # A menu's items are in the tree, enabled, while the menu itself is closed.
            shown = role == "menu item" or states.contains(Atspi.StateType.SHOWING)
            if shown and states.contains(Atspi.StateType.ENABLED):
                return node
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return None  # a node that went away while the tree was read
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        hit = find(child, role, name, depth + 1, partly)
        if hit is not None:
            return hit
    return None


def programs():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == PROGRAM:
            yield app


def find_in_program(role, name, partly):
    for app in programs():
        hit = find(app, role, name, partly=partly)
        if hit is not None:
            return hit
    return None


def entries(node, depth=0):
    """Every entry below a menu bar, as (role, name), in the order the menus show them."""
    out = []
    if node is None or depth > 10:
        return out
    try:
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is None:
                continue
            if child.get_role_name() in ("menu", "menu item"):
                out.append((child.get_role_name(), child.get_name() or ""))
            below = entries(child, depth + 1)
            if below is None:
                return None  # a menu below went away while it was read: the whole bar is read again
            out.extend(below)
    except gi.repository.GLib.Error:
        return None  # a bar that went away while it was read
    return out


def menu_bars(node, depth=0):
    if node is None or depth > 20:
        return
    try:
        if node.get_role_name() == "menu bar":
            yield node
            return
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except gi.repository.GLib.Error:
        return
    for child in children:
        yield from menu_bars(child, depth + 1)


def menu_entries_holding(role, name):
    """The entries of the window's menu bar, once it holds that entry; None before."""
    for app in programs():
        for bar in menu_bars(app):
            listed = entries(bar)
            if listed and (role, name) in listed:
                return listed
    return None


def wait_for(role, name, partly=False):
    deadline = time.monotonic() + float(os.environ.get("QUILLMOR_A11Y_TIMEOUT", "60"))
    while True:
        hit = find_in_program(role, name, partly)
        if hit is not None:
            return hit
        if time.monotonic() > deadline:
            sys.exit(f"page_a11y: no enabled {role} named {name!r} in {PROGRAM}")
        time.sleep(0.2)  # the tree is read again: waiting on its state, not on a time


# What a change to the tree names: the part added, or the part whose text, name or showing changed.
CHANGES = (
    "object:children-changed:add",
    "object:text-changed:insert",
    "object:property-change:accessible-name",
    "object:state-changed:showing",
)


def of_program(node):
    try:
        app = node.get_application()
        return app is not None and app.get_name() == PROGRAM
    except gi.repository.GLib.Error:
        return False


def watch_for(role, name):
    """Returns once a part of the tree added or changed holds a control of that role whose name or
    content holds `name`, or it is there already; exits 1 at the deadline."""
    seen = []

    def changed(event):
        if seen or event.source is None or not of_program(event.source):
            return
        part = event.any_data if isinstance(event.any_data, Atspi.Accessible) else event.source
        hit = find(part, role, name, partly=True)
        if hit is not None:
            seen.append(hit)
            Atspi.event_quit()

    listener = Atspi.EventListener.new(changed)
    for change in CHANGES:
        listener.register(change)
    print("watching", flush=True)
    if find_in_program(role, name, True) is not None:
        return
    timeout = float(os.environ.get("QUILLMOR_A11Y_TIMEOUT", "60"))
    GLib.timeout_add(int(timeout * 1000), lambda: Atspi.event_quit() or False)
    Atspi.event_main()
    for change in CHANGES:
        listener.deregister(change)
    if not seen:
        sys.exit(f"page_a11y: no {role} holding {name!r} was shown in {PROGRAM}")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("press", "text", "wait", "seen", "watch", "name", "menu"):
        sys.exit(__doc__)
    verb, role, name = sys.argv[1:]
    if verb == "watch":
        watch_for(role, name)
        return
    if verb == "menu":
        deadline = time.monotonic() + float(os.environ.get("QUILLMOR_A11Y_TIMEOUT", "60"))
        while (listed := menu_entries_holding(role, name)) is None:
            if time.monotonic() > deadline:
                sys.exit(f"page_a11y: the menu bar of {PROGRAM} holds no {role} named {name!r}")
            time.sleep(0.2)  # the tree is read again: waiting on its state, not on a time
        print("\n".join(f"{r}|{n}" for r, n in listed))
        return
    node = wait_for(role, name, partly=verb in ("seen", "name"))
    if verb == "press":
        if Atspi.Action.get_n_actions(node) < 1:
            sys.exit(f"page_a11y: the {role} {name!r} cannot be activated")
        Atspi.Action.do_action(node, 0)
    elif verb == "text":
        print(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))
    elif verb == "name":
        print(node.get_name() or content(node))


if __name__ == "__main__":
    main()
