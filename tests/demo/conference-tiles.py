#!/usr/bin/env python3
"""The GUI demo's conference-tiles stage: alice opens the layout picker from
her conference window's toolbar with the keyboard and chooses the video-tile
layout, and the stage saves a screenshot.

    conference-tiles.py <probe file> <Palvo's pid> <screenshot.png>

With alice's conference window open (the conference stage), Tab until the
toolbar's layout button (btnLayouts) has the focus; when the cycle comes
back to the title bar's toolbar switch (btnMainMenu) without it, the
toolbar is hidden and Space on the switch shows it. Space on the layout
button opens the picker, Down three times highlights the video-tile layout
(the third row) and Return chooses it; then the probe must show the window
in that layout (MainLayout 2). Exit status 0 with the screenshot saved, 1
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


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    steps.activate(path, pid, "TConfMainForm")
    if not tab_to(path, "btnLayouts", steps.MAX_PRESSES):
        if not tab_to(path, "btnMainMenu", steps.MAX_PRESSES):
            fail("neither the layout button nor the toolbar switch took the focus")
        steps.key("space")
        if not tab_to(path, "btnLayouts", steps.MAX_PRESSES):
            fail("the layout button did not take the focus")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "TConfSelectLayoutPopupForm") is not None, "the layout picker")
    for _ in range(VIDEO_TILE + 1):
        steps.key("Down")
    steps.key("Return")
    shown = steps.wait_for(path, lambda s: conference(s).get("properties", {}).get("MainLayout") == VIDEO_TILE,
                           "the conference window in the video-tile layout")
    after = shown.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after + 1, "a probe after the tiles were drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
