#!/usr/bin/env python3
"""The GUI demo's conference-chat stage: bob's text in the conference's
public chat and his request for the presenter role reach alice's conference
window, and the stage saves a screenshot.

    conference-chat.py <probe file> <Palvo's pid> <screenshot.png> <text> <bob's name>

With alice's conference window open (the conference stage) and bob's
palvo-driver having sent the text and the request, the probe must list, in
the window's chat frame (class TConfChatFrame, rows "<view>: <row>"), the text in
the public view and the request in the system view. Exit status 0 with the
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


def fail(message):
    print("conference-chat stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def chat_rows(snapshot):
    w = steps.window(snapshot, "TConfMainForm") or {}
    for listed in w.get("lists", []):
        if listed.get("class") == "TConfChatFrame":
            return listed.get("rows", [])
    return []


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, text, bob = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
    steps.activate(path, pid, "TConfMainForm")
    steps.wait_for(path, lambda s: any(r.startswith("PublicView: ") and text in r for r in chat_rows(s)),
                   "public chat row with bob's text")
    shown = steps.wait_for(path, lambda s: any(r.startswith("SysInfoView: ") and bob in r for r in chat_rows(s)),
                           "system line with bob's request")
    after = shown.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after, "a probe after the rows were drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
