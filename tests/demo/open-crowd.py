#!/usr/bin/env python3
"""The GUI demo's crowd stage: a double click on the crowd's row in alice's
crowds tab opens her window for the crowd, whose member list shows its
members; once bob's headless client has sent a crowd text, the window shows
it and the stage saves a screenshot.

    open-crowd.py open <probe file> <Palvo's pid> <crowd id> <crowd name> <members>
    open-crowd.py text <probe file> <Palvo's pid> <crowd id> <text> <screenshot.png>

The crowds tab (btnCrowdDiscussionTab) is chosen first; the crowd list
(IMCrowdListBox) must name the crowd; the double click goes on its first
row. "open" ends when the probe shows a chat window of the crowd (group
type 3) whose member list (lbMembers) holds that many rows; "text" when its
receive area holds the text. Exit status 0 when done, 1 when a step did not
show within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)

CROWD_GROUP_TYPE = 3
# The crowd's row: near the top of the list.
CROWD_ROW = 15


def fail(message):
    print("crowd stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def list_rows(w, name):
    for listed in (w or {}).get("lists", []):
        if listed.get("objectName") == name:
            return listed.get("rows", [])
    return []


def crowd_window(snapshot, crowd):
    for w in steps.windows(snapshot):
        props = w.get("properties", {})
        if w.get("class") == "TIMPrivateChatForm" and props.get("GroupType") == CROWD_GROUP_TYPE \
                and props.get("GroupID") == crowd:
            return w
    return None


def shows(snapshot, crowd, text):
    w = crowd_window(snapshot, crowd)
    return bool(w) and any(text in row for listed in w.get("lists", []) for row in listed.get("rows", []))


def open_crowd(path, pid, crowd, name, members):
    steps.activate(path, pid, "TIMMainForm")
    # The X window is found by the probe window's title and size; a probe
    # written before the window's last change of size finds none, a later
    # one does.
    found = steps.wait_until(path, lambda s: steps.window(s, "TIMMainForm") is not None
                             and steps.x_window(pid, steps.window(s, "TIMMainForm")) is not None) or {}
    main_window = steps.window(found, "TIMMainForm")
    wid = steps.x_window(pid, main_window) if main_window else None
    tab = (main_window or {}).get("rects", {}).get("btnCrowdDiscussionTab")
    if not wid or not tab:
        fail("the main window shows no crowds tab")
    steps.xdotool("mousemove", "--sync", "--window", wid, str(tab[0] + tab[2] // 2), str(tab[1] + tab[3] // 2))
    steps.xdotool("click", "1")
    snapshot = steps.wait_for(path, lambda s: name in list_rows(steps.window(s, "TIMMainForm"), "IMCrowdListBox"),
                              "row of the crowd in the crowds tab")
    crowds = steps.window(snapshot, "TIMMainForm")["rects"]["IMCrowdListBox"]
    steps.xdotool("mousemove", "--sync", "--window", wid, str(crowds[0] + 80), str(crowds[1] + CROWD_ROW))
    steps.xdotool("click", "--repeat", "2", "--delay", "80", "1")
    steps.wait_for(path, lambda s: len(list_rows(crowd_window(s, crowd), "lbMembers")) == members,
                   "window of the crowd with its members")


def main():
    if len(sys.argv) != 7 or sys.argv[1] not in ("open", "text"):
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    mode, path, pid, crowd = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    if mode == "open":
        open_crowd(path, pid, crowd, sys.argv[5], int(sys.argv[6]))
        return
    text, shot = sys.argv[5], sys.argv[6]
    steps.wait_for(path, lambda s: shows(s, crowd, text), "bob's crowd text in alice's crowd window")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
