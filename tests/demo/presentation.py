#!/usr/bin/env python3
"""The GUI demo's presentation stage: the 3-slide presentation bob shares
shows in alice's conference window once she chooses the document area with
her toolbar's button: its three thumbnails with their pictures, then the
slide show playing live in the view; the stage saves a screenshot.

    presentation.py <probe file> <Palvo's pid> <screenshot.png> <whiteboard id>

The toolbar's document button (btnDocShare) is clicked; the probe must show
the document's view (a "frames" entry of class TWBCanvasDataViewFrame with
that WBoardID and IsDocument) with three thumbnails that have their page
pictures (ThumbPictures 3) at "1/3"; the page bar's thumbnail button
(btnPageList) opens the thumbnail column (a TWBPageThumbListBox of three
rows). Then the view plays the presentation live (LiveOpen), or, where the
presentation viewer cannot start, says so (LiveFailed) and keeps the page
pictures. Prints "live" or "pictures"; exit status 0 with the screenshot
saved, 1 when a step did not show within its time, 64 for a bad command
line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)


def fail(message):
    print("presentation stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail
# The viewer's first start runs LibreOffice, slow in a sanitizer build on a
# busy machine.
steps.PATIENCE_S = 120


def conference(s):
    return steps.window(s, "TConfMainForm") or {}


def document(s, wboard_id):
    for frame in conference(s).get("frames", []):
        properties = frame.get("properties", {})
        if frame.get("class") == "TWBCanvasDataViewFrame" and properties.get("WBoardID") == wboard_id \
                and properties.get("IsDocument"):
            return properties
    return None


def first_page(s, wboard_id):
    shown = document(s, wboard_id)
    return shown is not None and shown.get("ThumbPictures") == 3 and shown.get("PageText") == "1/3"


def thumbnails(s):
    for listed in conference(s).get("lists", []):
        if listed.get("class") == "TWBPageThumbListBox":
            return listed.get("rows") == ["1", "2", "3"]
    return False


def live_or_failed(s, wboard_id):
    shown = document(s, wboard_id)
    return shown is not None and (shown.get("LiveOpen") or shown.get("LiveFailed"))


def click(path, pid, name):
    window = conference(steps.probe(path))
    wid = steps.x_window(pid, window)
    if not wid:
        fail("the conference window has no X window")
    if name not in window.get("rects", {}):
        fail("the conference window shows no " + name)
    x, y, w, h = window["rects"][name]
    steps.xdotool("mousemove", "--window", wid, str(x + w // 2), str(y + h // 2), "click", "1")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, wboard_id = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    steps.activate(path, pid, "TConfMainForm")
    click(path, pid, "btnDocShare")
    steps.wait_for(path, lambda s: first_page(s, wboard_id), "document view with its three page pictures at 1/3")
    click(path, pid, "btnPageList")
    steps.wait_for(path, thumbnails, "thumbnail column of three pages")
    done = steps.wait_for(path, lambda s: live_or_failed(s, wboard_id), "live presentation or a viewer that failed")
    after = done.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after + 1, "a probe after the view changed")
    subprocess.run(["import", "-window", "root", shot], check=True)
    print("live" if document(done, wboard_id).get("LiveOpen") else "pictures")


if __name__ == "__main__":
    main()
