#!/usr/bin/env python3
"""The GUI demo's video-settings stage: opens the audio and video settings on
their video page from alice's main window with the keyboard, as a user
would, and saves a screenshot.

    open-video-settings.py <probe file> <Palvo's pid> <screenshot.png>

The way: the Menu key opens the main menu; Down to the settings submenu,
Right into it, Down to the chat options, Return opens the system options on
that category; Tab to its page buttons, Down to the voice and video page,
Tab to its video button, Space opens the media settings on the video page.
Each step waits for the program's test probe (PALVO_GUI_PROBE) to show its
effect. Then it waits until the page's preview shows alice's camera live
(two pictures of the view differ). Exit status 0 with the screenshot saved, 1 when a step did not show
within its time, 64 for a bad command line."""

import json
import subprocess
import sys
import time

# A step shows well under a second on an idle machine; this is for a loaded
# one.
PATIENCE_S = 20
# Presses of one key a step may take: once round a menu or a dialog.
MAX_PRESSES = 40
# The probes (one every 250 ms) after a key press that show no change: the
# key had no visible effect.
FRESH_PROBES = 4
# Tries of the Menu key.
MENU_KEY_TRIES = 3
# How long one way of activating a window has to show its effect.
ACTIVATE_S = 0.3


def fail(message):
    print("video settings stage: " + message, file=sys.stderr)
    sys.exit(1)


def probe(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def windows(snapshot):
    return snapshot.get("windows", [])


def window(snapshot, cls):
    for w in windows(snapshot):
        if w.get("class") == cls:
            return w
    return None


def named(snapshot, name):
    for w in windows(snapshot):
        if w.get("objectName") == name:
            return w
    return None


def wait_until(path, test):
    """The first probe that test accepts, or None after PATIENCE_S."""
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        snapshot = probe(path)
        if test(snapshot):
            return snapshot
        time.sleep(0.1)
    return None


def wait_for(path, test, what):
    snapshot = wait_until(path, test)
    if snapshot is None:
        fail("no " + what + "; the last probe: " + json.dumps(probe(path)))
    return snapshot


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=False)


def key(name):
    xdotool("key", "--clearmodifiers", name)


def focus_state(snapshot):
    return tuple((w.get("class"), w.get("focus")) for w in snapshot.get("windows", []))


def press_taken(path, press):
    """Presses the key and waits until the program has taken it (the probe
    counts the keys it takes) and the focus moved, or a few probes later when
    it moves between two unnamed controls: a key sent before may still have
    been on its way when the count was read, and a second press sent before
    the first arrived would move on past what the first reached."""
    snapshot = probe(path)
    taken = snapshot.get("keys", 0)
    before = focus_state(snapshot)
    sequence = snapshot.get("sequence", 0)
    key(press)
    wait_for(path, lambda s: s.get("keys", 0) > taken
             and (focus_state(s) != before or s.get("sequence", 0) >= sequence + FRESH_PROBES),
             "sign that the program took " + press)


def keys_taken(path, send, count):
    """Sends keys (send does) and waits until the program has taken count
    more of them, so what comes next finds them dealt with; the first probe
    that shows them taken."""
    taken = probe(path).get("keys", 0)
    send()
    return wait_for(path, lambda s: s.get("keys", 0) >= taken + count, "sign that the program took %d keys" % count)


def press_counted(path, press):
    """Presses the key and waits until the program has taken it, for a key
    that moves no focus (Return in a box, an arrow in a list)."""
    return keys_taken(path, lambda: key(press), 1)


def open_menu(path, press, menu, before=None):
    """Presses the key until the named menu shows, MENU_KEY_TRIES times at
    most (a popup that cannot take the pointer and keyboard at once closes
    again); before, when given, runs ahead of each press. A press is
    repeated only once the program has taken it: one still on its way would
    open the menu that a second press closes again."""
    for _ in range(MENU_KEY_TRIES):
        if before is not None:
            before()
        taken = probe(path).get("keys", 0)
        key(press)
        if wait_until(path, lambda s: named(s, menu) is not None):
            return
        if named(wait_until(path, lambda s: named(s, menu) is not None or s.get("keys", 0) > taken) or {},
                 menu) is not None:
            return


def type_taken(path, text, delay="10"):
    """Types the text and waits until the program has taken every character;
    the first probe that shows them taken."""
    return keys_taken(path, lambda: xdotool("type", "--delay", delay, "--", text), len(text))


def x_window(pid, w):
    """The X window of a probe window: its title and size."""
    found = xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", "^" + w["title"] + "$")
    for wid in found.stdout.split():
        shape = xdotool("getwindowgeometry", "--shell", wid).stdout
        if "WIDTH=%d\n" % w["width"] in shape and "HEIGHT=%d\n" % w["height"] in shape:
            return wid
    return None


def activate(path, pid, cls):
    """Raises the window of that class and gives it the focus."""
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        w = window(probe(path), cls)
        wid = x_window(pid, w) if w else None
        if wid:
            # Asked of the window manager, then a click on the window's top
            # strip (a window manager may ignore the request for a window
            # that another of the program's windows gave the focus back to).
            for attempt in (("windowactivate", "--sync", wid), ("mousemove", "--window", wid, "4", "4", "click", "1"),
                            ("windowfocus", "--sync", wid)):
                xdotool(*attempt)
                # The probe is written as soon as the focus moves: done once
                # it shows the window active, the next way tried when it
                # does not within ACTIVATE_S.
                if within(path, lambda s: (window(s, cls) or {}).get("active"), ACTIVATE_S):
                    return
            # The window may hold the X focus already while the program shows
            # none active (after a modal dialog of it closed): the focus moved
            # to another of the program's windows first brings a fresh
            # focus-in with the next request.
            for other in xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", ".").stdout.split():
                if other != wid:
                    xdotool("windowactivate", "--sync", other)
                    break
        time.sleep(0.2)
    w = window(probe(path), cls)
    shown = xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", ".").stdout.split()
    seen = ["%s %s %s" % (wid, xdotool("getwindowname", wid).stdout.strip(),
                          xdotool("getwindowgeometry", wid).stdout.split("Geometry:")[-1].strip()) for wid in shown]
    snapshot = probe(path)
    listed = [(x.get("class"), x.get("title"), x.get("active")) for x in windows(snapshot)]
    fail("%s did not become active (probe %s: %s; its windows: %s; X windows of the program: %s)"
         % (cls, snapshot.get("sequence"), {k: (w or {}).get(k) for k in ("title", "width", "height", "active")},
            listed, seen))


def active_entry(snapshot, menu):
    w = named(snapshot, menu)
    for entry in (w or {}).get("entries", []):
        if entry.get("active"):
            return entry
    return None


def highlight(path, menu, name):
    """Down in the shown menu until the entry of that action or submenu is
    highlighted."""
    wait_for(path, lambda s: named(s, menu) is not None, "menu " + menu)
    for _ in range(MAX_PRESSES):
        entry = active_entry(probe(path), menu)
        if entry and name in (entry.get("name"), entry.get("menu")):
            return
        before = entry
        key("Down")
        wait_for(path, lambda s: active_entry(s, menu) != before, "a move in " + menu)
    fail("the entry " + name + " of " + menu + " was not reached")


def press_until(path, press, test, what):
    """Presses the key until test holds, each press once the program has
    taken the one before."""
    for _ in range(MAX_PRESSES):
        if test(probe(path)):
            return
        press_taken(path, press)
    if not test(probe(path)):
        fail(what + " was not reached with " + press)


# The file dialog's name box, as the dialog names it.
NAME_BOX = "fileNameEdit"


def within(path, test, seconds):
    """Whether a probe within that many seconds accepts test."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test(probe(path)):
            return True
        time.sleep(0.1)
    return bool(test(probe(path)))


def settled(path, test):
    """Whether test holds before the program has written FRESH_PROBES probes
    since the keys sent last (it has handled them by then: a busy program
    writes its probes late too), or within PATIENCE_S."""
    sequence = probe(path).get("sequence", 0)
    return within(path, lambda s: test(s) or s.get("sequence", 0) >= sequence + FRESH_PROBES, PATIENCE_S) \
        and test(probe(path))


def completion_shown(snapshot):
    """The file name box's completion list, a pop-up list of its own."""
    return any(w.get("class") == "QListView" for w in windows(snapshot))


def name_box_text(snapshot):
    return (window(snapshot, "QFileDialog") or {}).get("edits", {}).get(NAME_BOX)


def complaint(snapshot):
    """A message box of the file dialog (it bears the dialog's title)."""
    dialog = window(snapshot, "QFileDialog")
    return dialog is not None and any(w.get("class") == "QMessageBox" and w.get("title") == dialog.get("title")
                                      for w in windows(snapshot))


def click_name_box(path, pid):
    """A click at the name box's right end: gives it the focus, and closes a
    completion list over the dialog without the risk of an Escape, which
    cancels the dialog once the list has gone."""
    w = window(probe(path), "QFileDialog")
    wid = x_window(pid, w) if w else None
    rect = (w or {}).get("rects", {}).get(NAME_BOX)
    if wid and rect:
        xdotool("mousemove", "--window", wid, str(rect[0] + rect[2] - 8), str(rect[1] + rect[3] // 2), "click", "1")


def answer_file_dialog(path, pid, text):
    """Types the path into the shown file dialog's name box and takes it
    with Return. Each key waits for the state it needs on the probe: the
    dialog active with the focus in its name box before typing (a key typed
    earlier is lost, and the late directory listing rewrites a name box
    without the focus), the box holding the whole path before Return (else
    typed again), and no completion list up (on a busy machine it comes up
    late, even after Return, and takes the key)."""
    wait_for(path, lambda s: window(s, "QFileDialog") is not None, "the file dialog")
    activate(path, pid, "QFileDialog")
    deadline = time.monotonic() + 3 * PATIENCE_S
    # What it took, printed for a reader of the demo's log.
    done = {"typed": 0, "focused": 0, "lists closed": 0, "complaints": 0, "Returns": 0}
    while time.monotonic() < deadline:
        snapshot = probe(path)
        dialog = window(snapshot, "QFileDialog")
        if dialog is None:
            print("file dialog took %s: %s" % (text, ", ".join("%s %d" % item for item in done.items())))
            return
        if complaint(snapshot):
            done["complaints"] += 1
            # The dialog's complaint about a name (a file not there): the
            # path is typed again once it is answered.
            press_counted(path, "Return")
        elif completion_shown(snapshot):
            done["lists closed"] += 1
            click_name_box(path, pid)
            settled(path, lambda s: not completion_shown(s))
        elif not dialog.get("active") or dialog.get("focus") != NAME_BOX:
            done["focused"] += 1
            activate(path, pid, "QFileDialog")
            click_name_box(path, pid)
            settled(path, lambda s: (window(s, "QFileDialog") or {}).get("focus") == NAME_BOX)
        elif name_box_text(snapshot) != text:
            # A name the dialog proposes, or a path typed in part, is replaced.
            done["typed"] += 1
            press_counted(path, "ctrl+a")
            type_taken(path, text)
        else:
            done["Returns"] += 1
            # A completion list that came up late takes the key and goes at
            # once: the dialog still there with the box unchanged once the
            # key is taken, Return is pressed again.
            press_counted(path, "Return")
    snapshot = probe(path)
    fail("the file dialog did not take %s (its name box holds %r, focus on %s, completion list %s)"
         % (text, name_box_text(snapshot), (window(snapshot, "QFileDialog") or {}).get("focus"),
            "up" if completion_shown(snapshot) else "down"))


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot = sys.argv[1], int(sys.argv[2]), sys.argv[3]

    # A window shown meanwhile (a notice) may take the focus, and the key
    # with it: the window made active again for another try.
    open_menu(path, "Menu", "ppMain", lambda: activate(path, pid, "TIMMainForm"))
    highlight(path, "ppMain", "mmSystemOptions")
    key("Right")
    highlight(path, "mmSystemOptions", "acSysOpChat")
    key("Return")
    wait_for(path, lambda s: window(s, "TSystemOptionsForm") is not None, "system options")
    activate(path, pid, "TSystemOptionsForm")

    def options(s):
        return window(s, "TSystemOptionsForm") or {}

    press_until(path, "Tab", lambda s: options(s).get("focus") == "TNavBtn", "a page button")
    press_until(path, "Down", lambda s: "btnVideoSettings" in options(s).get("children", []),
                "the voice and video page")
    press_until(path, "Tab", lambda s: options(s).get("focus") == "btnVideoSettings", "the video button")
    key("space")

    def video_page(s):
        w = window(s, "TMediaSettingsForm")
        return w is not None and "cbxVideoDevices" in w.get("children", [])

    snapshot = wait_for(path, video_page, "media settings on the video page")
    # The page's children exist before the window is on the screen: the
    # picture waits for its first expose and for a probe written after it,
    # on the GUI thread, so that the expose's painting is done and flushed.
    exposed = wait_for(path, lambda s: (window(s, "TMediaSettingsForm") or {}).get("exposedAt", 0) > 0,
                       "the media settings on the screen")
    after = exposed.get("sequence", 0)
    wait_for(path, lambda s: s.get("sequence", 0) > after, "a probe after the media settings were drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)
    media = window(snapshot, "TMediaSettingsForm")
    print("the audio and video settings on the video page: " + ", ".join(media.get("children", [])[:8]))
    preview_moves(path)


def preview_area(path):
    """The video view's place on the screen: x, y, width, height."""
    snapshot = wait_for(path, lambda s: "VideoView" in (window(s, "TMediaSettingsForm") or {}).get("rects", {}),
                        "the video view on the video page")
    media = window(snapshot, "TMediaSettingsForm")
    x, y, width, height = media["rects"]["VideoView"]
    return media["x"] + x, media["y"] + y, width, height


def preview_moves(path):
    """Waits until two pictures of the preview differ: the test-pattern
    camera's stamp counts its frames, so a live preview never shows the same
    picture twice in a row."""
    x, y, width, height = preview_area(path)
    crop = "%dx%d+%d+%d" % (width, height, x, y)

    def picture():
        return subprocess.run(["import", "-window", "root", "-crop", crop, "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout

    first = picture()
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        time.sleep(0.2)
        if picture() != first:
            print("the preview shows alice's camera live: its picture changes")
            return
    fail("the preview did not change: no live camera in the video view")


if __name__ == "__main__":
    main()
