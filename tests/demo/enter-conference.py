#!/usr/bin/env python3
"""The GUI demo's conference stage: alice enters a conference from her
conferences tab with the keyboard and her conference window opens, and the
stage saves a screenshot.

    enter-conference.py <probe file> <Palvo's pid> <screenshot.png> <conference id> <subject>

With the conferences tab shown (the conferences stage), Tab until the
conference list (IMConfListBox) has the focus, the subject's first letter
to choose its row, Return to enter it and Return again to answer the
question; then the probe must show the conference window (TConfMainForm)
of that conference, laid out and on the screen, with the subject as its
title, and the no-disturb question over it, which Return answers. Exit status 0 with the screenshot saved, 1 when a step did not show
within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)


def fail(message):
    print("conference stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail

NO_DISTURB = "TConfConfirmNoDisturbForm"


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, conf_id, subject = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
    steps.activate(path, pid, "TIMMainForm")

    def main_window(s):
        return steps.window(s, "TIMMainForm") or {}

    steps.press_until(path, "Tab", lambda s: main_window(s).get("focus") == "IMConfListBox",
                      "the conference list")
    steps.key(subject[0])
    steps.key("Return")
    question = steps.wait_for(path, lambda s: any(subject in (w.get("text") or "") for w in steps.windows(s)),
                              "the question whether to enter")
    steps.key("Return")

    def conference(s):
        w = steps.window(s, "TConfMainForm") or {}
        return w if w.get("properties", {}).get("ConfID") == conf_id else None

    opened = steps.wait_for(path, lambda s: conference(s) is not None and conference(s).get("exposedAt", 0) > 0,
                            "the conference window")
    if conference(opened).get("title") != subject:
        fail("the conference window's title is " + repr(conference(opened).get("title")))
    # The no-disturb question comes over the new window: Return answers it.
    steps.wait_for(path, lambda s: steps.window(s, NO_DISTURB) is not None, "the no-disturb question")
    steps.activate(path, pid, NO_DISTURB)
    steps.key("Return")
    opened = steps.wait_for(path, lambda s: steps.window(s, NO_DISTURB) is None, "the no-disturb question answered")
    after = opened.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after, "a probe after the window was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)
    del question


if __name__ == "__main__":
    main()
