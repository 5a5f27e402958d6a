#!/usr/bin/env python3
"""The GUI demo's remote-assistance stage.

    appshare-stages.py toast <probe file> <Palvo's pid> <screenshot.png> <sender>
        waits for the remote-assistance toast (TAppShareReminderForm) whose
        caption begins with the sender's name and whose text is the request
        to control alice's computer, and saves a screenshot once it is drawn;
    appshare-stages.py closed <probe file> <Palvo's pid>
        waits until no such toast is shown;
    appshare-stages.py viewer <probe file> <Palvo's pid> <screenshot.png> <sender>
        waits for the sender's invitation to watch his screen, accepts it in
        the toast with the keyboard, waits until the view in alice's chat
        window paints his screen and saves a screenshot;
    appshare-stages.py ended <probe file> <Palvo's pid>
        waits until the chat window shows no view, then closes the window.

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


def chat_of_bob(snapshot):
    for w in steps.windows(snapshot):
        if w.get("class") == "TIMPrivateChatForm" and w.get("title", "").startswith("Bobby"):
            return w
    return None


def view_of(snapshot):
    chat = chat_of_bob(snapshot) or {}
    for frame in chat.get("frames", []):
        if frame.get("objectName") == "AppShareView":
            return frame.get("properties", {})
    return None


def watch(path, pid, shot, sender):
    def invited(s):
        w = toast(s)
        return w is not None and w.get("title", "").startswith(sender) and "lblAccept" in w.get("children", [])

    steps.wait_for(path, invited, "the invitation to watch " + sender + "'s screen")
    steps.activate(path, pid, CLASS)
    # The toast's first link, Accept, has the focus.
    steps.key("Return")
    first = steps.wait_for(path, lambda s: (view_of(s) or {}).get("PaintedFrames", 0) > 0 and
                           (view_of(s) or {}).get("VideoWidth", 0) > 0, "his screen painted in alice's view")
    painted = view_of(first)["PaintedFrames"]
    steps.wait_for(path, lambda s: (view_of(s) or {}).get("PaintedFrames", 0) > painted, "his screen's next picture")
    files.shot_when_drawn(path, "TIMPrivateChatForm", shot)
    view = view_of(steps.probe(path))
    print("alice watches %s's screen: %dx%d, %d pictures painted" % (
        sender, view["VideoWidth"], view["VideoHeight"], view["PaintedFrames"]))


def ended(path, pid):
    steps.wait_for(path, lambda s: chat_of_bob(s) is not None and view_of(s) is None,
                   "the view gone from alice's chat window")
    steps.activate(path, pid, "TIMPrivateChatForm")
    steps.key("Escape")
    steps.wait_for(path, lambda s: chat_of_bob(s) is None, "alice's chat window closed")


def main():
    args = sys.argv[1:]
    if len(args) == 5 and args[0] == "toast":
        wait_toast(args[1], args[3], args[4])
    elif len(args) == 5 and args[0] == "viewer":
        watch(args[1], int(args[2]), args[3], args[4])
    elif len(args) == 3 and args[0] == "ended":
        ended(args[1], int(args[2]))
    elif len(args) == 3 and args[0] == "closed":
        steps.wait_for(args[1], lambda s: toast(s) is None, "the remote-assistance toast closed")
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
