#!/usr/bin/env python3
"""The GUI demo's whiteboard stage: bob's whiteboard, with his stroke on
it, shows in alice's conference window once she chooses the whiteboard
area with her toolbar's button; she draws a stroke over her canvas with the
mouse, and the stage saves a screenshot.

    whiteboard.py <probe file> <Palvo's pid> <screenshot.png> <whiteboard id>

The toolbar's whiteboard button (btnWBoard) is clicked; the probe must show
the whiteboard's view (a "frames" entry of class TWBCanvasDataViewFrame with
that WBoardID) drawing bob's stroke (MetaCount 1); a drag across the
canvas's place (rects "WBCanvas") must add alice's (MetaCount 2). Exit
status 0 with the screenshot saved, 1 when a step did not show within its
time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)

# The conference window's no-disturb question.
QUESTION = "TConfConfirmNoDisturbForm"
# The drag: this many moves of 4 pixels right, in a small wave.
MOVES = 40


def fail(message):
    print("whiteboard stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def conference(s):
    return steps.window(s, "TConfMainForm") or {}


def board(s, wboard_id):
    for frame in conference(s).get("frames", []):
        if frame.get("class") == "TWBCanvasDataViewFrame" and \
                frame.get("properties", {}).get("WBoardID") == wboard_id:
            return frame
    return None


def drawn(s, wboard_id, count):
    frame = board(s, wboard_id)
    return frame is not None and frame.get("properties", {}).get("MetaCount", 0) >= count


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, wboard_id = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    steps.activate(path, pid, "TConfMainForm")
    window = conference(steps.probe(path))
    wid = steps.x_window(pid, window)
    if not wid:
        fail("the conference window has no X window")
    x, y, w, h = window["rects"]["btnWBoard"]
    steps.xdotool("mousemove", "--window", wid, str(x + w // 2), str(y + h // 2), "click", "1")
    shown = steps.wait_for(path, lambda s: drawn(s, wboard_id, 1), "whiteboard view with bob's stroke")
    # A question the conference window asks meanwhile is answered first:
    # it holds the input while it shows.
    if steps.window(steps.probe(path), QUESTION) is not None:
        steps.activate(path, pid, QUESTION)
        steps.key("Return")
        steps.wait_for(path, lambda s: steps.window(s, QUESTION) is None, "end of the no-disturb question")
        steps.activate(path, pid, "TConfMainForm")
        shown = steps.probe(path)
    x, y, w, h = conference(shown)["rects"]["WBCanvas"]
    x0, y0 = x + w // 3, y + h // 2
    args = ["mousemove", "--window", wid, str(x0), str(y0), "sleep", "0.005", "mousedown", "1"]
    for i in range(1, MOVES + 1):
        args += ["mousemove", "--window", wid, str(x0 + 4 * i), str(y0 + 3 * (i % 10)), "sleep", "0.005"]
    args += ["mouseup", "1"]
    steps.xdotool(*args)
    done = steps.wait_for(path, lambda s: drawn(s, wboard_id, 2), "whiteboard view with alice's stroke")
    after = done.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after + 1, "a probe after the stroke was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
