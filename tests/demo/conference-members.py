#!/usr/bin/env python3
"""The GUI demo's conference-members stage: alice's member list shows her
(the chair) and bob with his test-pattern camera; a click on bob's camera
line opens his video in her window, and the stage saves a screenshot.

    conference-members.py <probe file> <Palvo's pid> <screenshot.png> <bob's name> <bob's camera>

With alice's conference window open (the conference stage), the probe must
list the member list (objectName ConfUserListBox, rows "<name>  <device>...")
with alice first and bob, with his camera, second. The click goes to the
middle of bob's line (the list's second line, 24 pixels high) in the list's
rectangle as the probe gives it; the window then holds a video cell (a child
named TConfVideoFrame<n>; the first video takes the huge area). Exit status 0 with the screenshot saved, 1 when a
step did not show within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)

# The list's line height (the skin's row background).
LINE_HEIGHT = 24


def fail(message):
    print("conference-members stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def member_rows(snapshot):
    w = steps.window(snapshot, "TConfMainForm") or {}
    for listed in w.get("lists", []):
        if listed.get("objectName") == "ConfUserListBox":
            return listed.get("rows", [])
    return []


def has_cell(snapshot):
    w = steps.window(snapshot, "TConfMainForm") or {}
    return any(name.startswith("TConfVideoFrame") for name in w.get("children", []))


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, bob, camera = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
    steps.activate(path, pid, "TConfMainForm")
    listed = steps.wait_for(
        path, lambda s: len(member_rows(s)) >= 2 and member_rows(s)[1].startswith(bob) and camera in member_rows(s)[1],
        "the member list with bob and his camera")
    w = steps.window(listed, "TConfMainForm")
    rect = w.get("rects", {}).get("ConfUserListBox")
    wid = steps.x_window(pid, w)
    if not rect or not wid:
        fail("no member list on the screen")
    steps.xdotool("mousemove", "--window", wid, str(rect[0] + 40), str(rect[1] + LINE_HEIGHT + LINE_HEIGHT // 2),
                  "click", "1")
    shown = steps.wait_for(path, has_cell, "bob's video in her window")
    after = shown.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after, "a probe after the video was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
