#!/usr/bin/env python3
"""The GUI demo's conference-mixer stage, in alice's conference window (she is
the chair).

    conference-mixer.py mix <probe file> <Palvo's pid> <screenshot.png> <bob's name> <bob's camera>
    conference-mixer.py sync <probe file> <Palvo's pid>

mix: Tab to the chair menu's button (btnChairMenu), Space, Down to
"创建混合视频" (acConfCreateMixerVideo) and Return open the mixer selection
dialog; Right moves from the first template (layout 2) to layout 4 and
Return creates the mixed video at 320 x 240, whose cell then opens in her
window. A right click on the cell's top left quarter (its first panel)
opens the cell's menu, Down to "添加视频" (acVideoMixerAddDevice) and
Return open the member-video picker; bob's name typed into its search box
leaves his rows, and Down and Return put his camera into that panel; the
pointer then moves off the cell. Once the panel names bob (two seconds after it is
filled) and the cell paints the mixed picture, the screenshot is saved.

sync: Tab to the title bar's sync button (btnSyncMode) and Space: the chair
switches content synchronisation on (or off again).

Exit status 0 when done, 1 when a step did not show within its time, 64 for
a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))


def _load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(_here, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


steps = _load("video_settings_stage", "open-video-settings.py")
tiles = _load("conference_tiles_stage", "conference-tiles.py")
tools = _load("conference_tools_stage", "conference-tools.py")


def fail(message):
    print("conference-mixer stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail
tiles.fail = fail
tools.fail = fail


def cells(s):
    """Each cell's object name with its probe rows as a dict."""
    found = {}
    for listed in tiles.conference(s).get("lists", []):
        if listed.get("class") == "TConfVideoFrame":
            found[listed.get("objectName")] = dict(row.split(" ", 1) for row in listed.get("rows", []) if " " in row)
    return found


def picker_rows(s):
    for listed in (steps.window(s, "TConfOpenNewVideoPopupForm") or {}).get("lists", []):
        return listed.get("rows", [])
    return []


def mix(path, pid, shot, name, camera):
    before = set(cells(steps.probe(path)))
    tools.open_menu_entry(path, pid, "btnChairMenu", "ppChair", "acConfCreateMixerVideo")
    steps.wait_for(path, lambda s: steps.window(s, "TConfSelectMixerVideoForm") is not None,
                   "the mixer selection dialog")
    steps.activate(path, pid, "TConfSelectMixerVideoForm")
    steps.key("Right")
    steps.key("Return")
    shown = steps.wait_for(path, lambda s: set(cells(s)) - before, "the mixed video's cell")
    cell = sorted(set(cells(shown)) - before)[0]
    x, y, width, height = tiles.conference(shown)["rects"][cell]
    steps.activate(path, pid, "TConfMainForm")
    wid = steps.x_window(pid, steps.window(steps.probe(path), "TConfMainForm"))
    steps.xdotool("mousemove", "--sync", "--window", wid, str(x + width // 4), str(y + height // 4))
    steps.xdotool("click", "3")
    steps.highlight(path, "ppVideo", "acVideoMixerAddDevice")
    steps.key("Return")
    steps.wait_for(path, lambda s: any(camera in row for row in picker_rows(s)), "bob's camera in the picker")
    # Typed into the search box, his name leaves only his rows. Keys typed
    # before the picker has the focus in its box are lost (on a busy machine
    # it takes it a moment after it shows): the name is typed once it has,
    # and again, replacing what the box holds, until the box holds it.
    def picker(s):
        return steps.window(s, "TConfOpenNewVideoPopupForm") or {}

    for _ in range(steps.MENU_KEY_TRIES):
        steps.wait_for(path, lambda s: picker(s).get("active") and picker(s).get("focus") == "edtSearch",
                       "the picker's search box with the focus")
        if picker(steps.type_taken(path, name, delay="50")).get("edits", {}).get("edtSearch") == name:
            break
        steps.press_counted(path, "ctrl+a")
    steps.wait_for(path, lambda s: any(name in row for row in picker_rows(s)[:1]), "bob's row first in the picker")
    steps.key("Down")
    steps.key("Return")
    # The pointer leaves the cell, so that its hover title does not cover the panel's name.
    lx, ly, lwidth, lheight = tiles.conference(steps.probe(path))["rects"]["ConfUserListBox"]
    steps.xdotool("mousemove", "--sync", "--window", wid, str(lx + lwidth // 2), str(ly + lheight - 10))

    def labels(s):
        return tiles.conference(s).get("labels", {})

    def painted(s):
        return int(cells(s).get(cell, {}).get("frames", "0"))

    steps.wait_for(path, lambda s: name in labels(s).get("lblMixerName", ""), "bob's name on the first panel")
    first = steps.wait_for(path, lambda s: painted(s) > 0, "the mixed picture")
    done = steps.wait_for(path, lambda s: painted(s) > painted(first) + tiles.LIVE_FRAMES,
                          "the mixed picture painting")
    tools.shown_after(path, done)
    subprocess.run(["import", "-window", "root", shot], check=True)
    print("the mixed video %s shows %s on its first panel" % (cells(done)[cell].get("device"), name))


def sync(path, pid):
    steps.activate(path, pid, "TConfMainForm")
    if not tiles.tab_to(path, "btnSyncMode", 4 * steps.MAX_PRESSES):
        fail("the title bar's sync button did not take the focus")
    steps.key("space")


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "mix":
        mix(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6])
    elif len(sys.argv) == 4 and sys.argv[1] == "sync":
        sync(sys.argv[2], int(sys.argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
