#!/usr/bin/env python3
"""The GUI demo's conference-tiles stage: alice opens the layout picker from
her conference window's toolbar with the keyboard and chooses the video-tile
layout, and the stage saves a screenshot.

    conference-tiles.py <probe file> <Palvo's pid> <screenshot.png> <bob's user id>

With alice's conference window open (the conference stage), Tab until the
toolbar's layout button (btnLayouts) has the focus; when the cycle comes
back to the title bar's toolbar switch (btnMainMenu) without it, the
toolbar is hidden and Space on the switch shows it. Space on the layout
button opens the picker, Down three times highlights the video-tile layout
(the third row) and Return chooses it; then the probe must show the window
in that layout (MainLayout 2), and bob's cell (the cell's probe rows:
"user <id>", "video <w>x<h>", "picture <w>x<h>", "frames <n>") his
camera live, drawn at its aspect ratio. Exit status 0 with the screenshot saved, 1
when a step did not show within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys
import time

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)

# The video-tile layout: the third of the picker's rows.
VIDEO_TILE = 2
# A Tab between two controls without names changes nothing the probe shows.
TAB_PATIENCE_S = 1.5
# Frames a live camera paints while the stage looks.
LIVE_FRAMES = 10


def fail(message):
    print("conference-tiles stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def conference(s):
    return steps.window(s, "TConfMainForm") or {}


def focus(s):
    return conference(s).get("focus")


def tab_to(path, name, limit):
    """Tab until the named control has the focus; False after limit presses."""
    for _ in range(limit):
        if focus(steps.probe(path)) == name:
            return True
        before = focus(steps.probe(path))
        steps.key("Tab")
        deadline = time.monotonic() + TAB_PATIENCE_S
        while time.monotonic() < deadline and focus(steps.probe(path)) == before:
            time.sleep(0.1)
    return focus(steps.probe(path)) == name


def cell(s, user):
    """What the user's cell shows: "video" and "picture" sizes and
    the "frames" painted (the cell's probe rows); empty without that cell."""
    for listed in conference(s).get("lists", []):
        if listed.get("class") != "TConfVideoFrame":
            continue
        rows = dict(row.split(" ", 1) for row in listed.get("rows", []) if " " in row)
        if rows.get("user") != user:
            continue
        sizes = {key: tuple(int(n) for n in rows.get(key, "0x0").split("x")) for key in ("video", "picture")}
        return dict(sizes, frames=int(rows.get("frames", "0")))
    return {}


def painted(s, user):
    return cell(s, user).get("frames", 0)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, bob = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    steps.activate(path, pid, "TConfMainForm")
    if not tab_to(path, "btnLayouts", 4 * steps.MAX_PRESSES):
        if not tab_to(path, "btnMainMenu", 4 * steps.MAX_PRESSES):
            fail("neither the layout button nor the toolbar switch took the focus")
        steps.key("space")
        if not tab_to(path, "btnLayouts", 4 * steps.MAX_PRESSES):
            fail("the layout button did not take the focus")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "TConfSelectLayoutPopupForm") is not None, "the layout picker")
    for _ in range(VIDEO_TILE + 1):
        steps.key("Down")
    steps.key("Return")
    steps.wait_for(path, lambda s: conference(s).get("properties", {}).get("MainLayout") == VIDEO_TILE,
                   "the conference window in the video-tile layout")
    # Bob's tile shows his live camera: its frames keep coming, drawn at the
    # camera's aspect ratio (a pixel of rounding either way).
    first = steps.wait_for(path, lambda s: painted(s, bob) > 0, "bob's camera in a tile")
    shown = steps.wait_for(path, lambda s: painted(s, bob) > painted(first, bob) + LIVE_FRAMES,
                           "bob's camera live in its tile")
    video, picture = cell(shown, bob)["video"], cell(shown, bob)["picture"]
    if 0 in video or 0 in picture or abs(picture[0] * video[1] / video[0] - picture[1]) > 1:
        fail("bob's %dx%d camera is drawn as %dx%d" % (video[0], video[1], picture[0], picture[1]))
    print("bob's camera (%dx%d) live in its tile, drawn as %dx%d" % (video[0], video[1], picture[0], picture[1]))
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
