#!/usr/bin/env python3
"""The GUI demo's remote-assistance stage.

    appshare-stages.py toast <probe file> <Palvo's pid> <screenshot.png> <sender>
        waits for the remote-assistance toast (TAppShareReminderForm) whose
        caption begins with the sender's name and whose text is the request
        to control alice's computer, and saves a screenshot once it is drawn;
    appshare-stages.py closed <probe file> <Palvo's pid>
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

CLASS = "TAppShareReminderForm"


def fail(message):
    print("remote-assistance stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def toast(snapshot):
    return steps.window(snapshot, CLASS)


def wait_toast(path, shot, sender):
    def shown(s):
        w = toast(s)
        return w is not None and w.get("title", "").startswith(sender) and sender in str(w.get("Text", "")) + str(
            w.get("labels", {}).get("lblUser", ""))

    steps.wait_for(path, shown, "remote-assistance toast from " + sender)
    files.shot_when_drawn(path, CLASS, shot)
    w = toast(steps.probe(path))
    print("the remote-assistance toast: " + w.get("title", "") + " / " + w.get("labels", {}).get("lblUser", ""))


def main():
    args = sys.argv[1:]
    if len(args) == 5 and args[0] == "toast":
        wait_toast(args[1], args[3], args[4])
    elif len(args) == 3 and args[0] == "closed":
        steps.wait_for(args[1], lambda s: toast(s) is None, "the remote-assistance toast closed")
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
