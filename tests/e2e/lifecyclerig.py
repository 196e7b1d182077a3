"""Rig additions of the lifecycle tests: the program started through a wrapper command
(its own mount namespace, fewer capabilities), and a setting and a word changed since
the last Hide."""

import os
import shlex
import subprocess
import time

import kemintarig as rig


AS_ROOT = os.geteuid() == 0


def user_namespaces_work():
    """Whether this user may make a user namespace of their own (for mounts without root)."""
    try:
        return subprocess.run(["unshare", "-rm", "true"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


# Private mounts: root's own, anyone else's inside a user namespace where they are root.
CAN_MOUNT = AS_ROOT or user_namespaces_work()


def in_own_mounts(read_only_folder=None):
    """A prefix that runs the program in a private mount namespace, where the given
    folder is mounted read-only (root ignores permission bits, not a read-only mount)."""
    script = 'exec "$0"'
    if read_only_folder:
        folder = shlex.quote(read_only_folder)
        script = "mount --bind {0} {0} && mount -o remount,bind,ro {0} && ".format(folder) + script
    return ["unshare", "-m" if AS_ROOT else "-rm", "sh", "-c", script]


def make_read_only(pid, folder):
    """Mounts the folder read-only in the mount namespace of a running program."""
    namespaces = ["-m"] if AS_ROOT else ["-U", "--preserve-credentials", "-m"]
    subprocess.run(["nsenter", "-t", str(pid)] + namespaces + [
                    "sh", "-c", 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0"', folder], check=True)


def without_file_permission_override():
    """A prefix that takes from root the right to read files whatever their permissions
    (anyone else never had it)."""
    if not AS_ROOT:
        return []
    return ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--inh-caps", "-all"]


def set_term_seconds_to_ten(app):
    """On the restored settings window: the term time's track bar to its end."""
    app.open_settings_page()
    app.click_control(*rig.NAMED_TERM_TIME)   # takes the keyboard focus
    app.settle()
    app.desktop.key("End")


def type_into_editor(app, text):
    app.click_control(*rig.NAMED_EDITOR_TAB)
    app.settle()
    app.click_control(*rig.NAMED_WORD_EDITOR)
    app.desktop.tool(["xdotool", "type", "--delay", "30", text])


def replace_atomically(path, content):
    """Replaces the file the way sync tools and editors save: a new file renamed over it."""
    temporary = path + ".sync-tmp"
    with open(temporary, "wb") as out:
        out.write(content)
    os.replace(temporary, path)


def hide_by_minimising(app):
    """Hide through the window manager's minimise (the settings window must be shown)."""
    app.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])


def dismiss_box(app, box):
    """Answers a message box with Return; true when it went."""
    app.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
    app.desktop.key("Return")
    return rig.wait_for(lambda: not app.error_box(), 3)


def card_pixels(app):
    """The card's pixels as raw bytes, to tell whether what it shows changed."""
    card = app.card()
    shot = app.desktop.screenshot("card-%d" % time.monotonic_ns())
    crop = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (card.width, card.height, card.x, card.y),
                           "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    os.remove(shot)
    return crop


def card_changes(app, timeout=6.0):
    """True when the card shows something else within the time (it cycles)."""
    first = card_pixels(app)
    return bool(rig.wait_for(lambda: card_pixels(app) != first, timeout, interval=0.3))
