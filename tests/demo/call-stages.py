#!/usr/bin/env python3
"""The GUI demo's call stage.

    call-stages.py toast <probe file> <screenshot.png> <caller>
        waits for the video call invitation's toast (TVideoChatReminderForm)
        whose caption and user (its probe property UserName) begin with the
        caller's name, and saves a screenshot once it is drawn;
    call-stages.py closed <probe file>
        waits until no such toast is shown.

Exit status 0 when the step showed, 1 when it did not within its time, 64
for a bad command line."""

import importlib.util
import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("file_stages", os.path.join(_here, "file-stages.py"))
files = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(files)
steps = files.steps

TOAST = "TVideoChatReminderForm"


def fail(message):
    print("call stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def wait_toast(path, shot, caller):
    def shown(s):
        w = steps.window(s, TOAST)
        return (w is not None and w.get("title", "").startswith(caller) and
                w.get("properties", {}).get("UserName", "").startswith(caller))

    steps.wait_for(path, shown, "video call toast from " + caller)
    files.shot_when_drawn(path, TOAST, shot)
    w = steps.window(steps.probe(path), TOAST)
    print("the video call toast: " + w.get("title", "") + " / " + w.get("labels", {}).get("lblUser", ""))


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "toast":
        wait_toast(args[1], args[2], args[3])
    elif len(args) == 2 and args[0] == "closed":
        steps.wait_for(args[1], lambda s: steps.window(s, TOAST) is None, "the video call toast closed")
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
