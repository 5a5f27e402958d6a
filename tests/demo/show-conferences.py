#!/usr/bin/env python3
"""The GUI demo's conferences stage: alice's main window shows its
conferences tab, which lists her conferences from the database service, and
the stage saves a screenshot.

    show-conferences.py <probe file> <Palvo's pid> <screenshot.png> <subject>...

A click on the tab's button (btnConfTab, where the probe places it), then
the probe's rows of the conference list (IMConfListBox) must name every
subject given, with the helpers of the video-settings stage. Exit status 0
with the screenshot saved, 1 when the tab or a row did not show within its
time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)


def fail(message):
    print("conferences stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def rows(snapshot):
    main = steps.window(snapshot, "TIMMainForm") or {}
    for listed in main.get("lists", []):
        if listed.get("objectName") == "IMConfListBox":
            return listed.get("rows", [])
    return []


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, subjects = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    steps.activate(path, pid, "TIMMainForm")
    main_window = steps.window(steps.probe(path), "TIMMainForm")
    button = (main_window or {}).get("rects", {}).get("btnConfTab")
    wid = steps.x_window(pid, main_window) if main_window else None
    if not button or not wid:
        fail("the main window shows no conferences tab")
    steps.xdotool("mousemove", "--sync", "--window", wid, str(button[0] + button[2] // 2),
                  str(button[1] + button[3] // 2))
    steps.xdotool("click", "1")
    steps.wait_for(path, lambda s: all(subject in rows(s) for subject in subjects),
                   "the conferences " + ", ".join(subjects))
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
