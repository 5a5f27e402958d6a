#!/usr/bin/env python3
"""The GUI demo's chat stage: a double click on bob in alice's friends tab
opens his chat window, which shows bob's offline welcome from the history,
and the stage saves a screenshot.

    open-chat.py <probe file> <Palvo's pid> <screenshot.png> <text>

The friends tab is chosen first (btnFriendsTab: an earlier stage may have
left another tab in front). The friends list (lbFriends, where the probe
places it) is expanded at its
first group's row when bob's row ("Bobby ...") is not listed yet; then a
double click on his row, just below that group's, and the probe must show a
private chat window (TIMPrivateChatForm) of bob whose receive area holds the
text, with the helpers of the video-settings stage. Exit status 0 with the
screenshot saved, 1 when a step did not show within its time, 64 for a bad
command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)

BOB = 5000000102
# Where the rows are within the list: the group's row, then bob's (near its
# top: the selected row grows).
GROUP_ROW = 15
BOB_ROW = 30 + 8


def fail(message):
    print("chat stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def friend_rows(snapshot):
    main = steps.window(snapshot, "TIMMainForm") or {}
    for listed in main.get("lists", []):
        if listed.get("objectName") == "lbFriends":
            return listed.get("rows", [])
    return []


def bob_listed(snapshot):
    rows = friend_rows(snapshot)
    return len(rows) > 1 and rows[1].startswith("Bobby")


def chat_of_bob(snapshot):
    for w in steps.windows(snapshot):
        props = w.get("properties", {})
        if w.get("class") == "TIMPrivateChatForm" and props.get("ToUserID") == BOB and props.get("GroupType") == 0:
            return w
    return None


def shows(snapshot, text):
    chat = chat_of_bob(snapshot)
    if not chat:
        return False
    return any(text in row for listed in chat.get("lists", []) for row in listed.get("rows", []))


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, text = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    steps.activate(path, pid, "TIMMainForm")
    main_window = steps.window(steps.probe(path), "TIMMainForm")
    wid = steps.x_window(pid, main_window) if main_window else None
    tab = (main_window or {}).get("rects", {}).get("btnFriendsTab")
    if not wid or not tab:
        fail("the main window shows no friends tab")
    steps.xdotool("mousemove", "--sync", "--window", wid, str(tab[0] + tab[2] // 2), str(tab[1] + tab[3] // 2))
    steps.xdotool("click", "1")
    snapshot = steps.wait_for(path, lambda s: "lbFriends" in (steps.window(s, "TIMMainForm") or {}).get("rects", {}),
                              "friends list")
    friends = steps.window(snapshot, "TIMMainForm")["rects"]["lbFriends"]
    if not bob_listed(steps.probe(path)):
        steps.xdotool("mousemove", "--sync", "--window", wid, str(friends[0] + 60), str(friends[1] + GROUP_ROW))
        steps.xdotool("click", "1")
        steps.wait_for(path, bob_listed, "row of bob in the friends tab")
    steps.xdotool("mousemove", "--sync", "--window", wid, str(friends[0] + 80), str(friends[1] + BOB_ROW))
    steps.xdotool("click", "--repeat", "2", "--delay", "80", "1")
    steps.wait_for(path, lambda s: shows(s, text), "chat window of bob with his welcome")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
