#!/usr/bin/env python3
"""The GUI demo's file stages, with the helpers of the video-settings stage.

    file-stages.py toast <probe file> <Palvo's pid> <screenshot.png> <sender> <file name>
        waits for the file offer's toast (TFileTransReminderForm) whose
        caption begins with the sender's name and whose file label is the
        name alone, and saves a screenshot;
    file-stages.py closed <probe file> <Palvo's pid>
        waits until no such toast is shown;
    file-stages.py front <probe file> <Palvo's pid>
        closes alice's chat window with Escape (its editor is empty) and
        brings her main window to the front: the next offer is a toast;
    file-stages.py accept <probe file> <Palvo's pid> <screenshot.png> <sender> <file name>
        with alice's main window in front, waits for the offer's toast,
        accepts it with the keyboard (Return on its first link) and waits
        until her chat window with bob shows the finished notice with the
        name; saves a screenshot;
    file-stages.py group <probe file> <Palvo's pid> <screenshot.png>
        opens the group file window (TIMSendGroupFileForm) from the main
        menu with the keyboard (the Menu key, Down to its entry, Return),
        saves a screenshot once it is drawn, and closes it with Escape.

Exit status 0 when the step showed, 1 when it did not within its time, 64
for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)


def fail(message):
    print("file stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def toast(snapshot):
    return steps.window(snapshot, "TFileTransReminderForm")


def shot_when_drawn(path, cls, shot):
    exposed = steps.wait_for(path, lambda s: (steps.window(s, cls) or {}).get("exposedAt", 0) > 0,
                             cls + " on the screen")
    after = exposed.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after, "a probe after " + cls + " was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)


def wait_toast(path, shot, sender, name):
    def shown(s):
        w = toast(s)
        return (w is not None and w.get("title", "").startswith(sender) and
                w.get("labels", {}).get("lblFileName") == name)

    steps.wait_for(path, shown, "file toast from " + sender + " with " + name)
    shot_when_drawn(path, "TFileTransReminderForm", shot)
    w = toast(steps.probe(path))
    print("the file toast: " + w.get("title", "") + " / " + w.get("labels", {}).get("lblUser", "") + " / " + name)


def accept_offer(path, pid, shot, sender, name):
    _chat_spec = importlib.util.spec_from_file_location("open_chat_stage", os.path.join(_here, "open-chat.py"))
    chat = importlib.util.module_from_spec(_chat_spec)
    _chat_spec.loader.exec_module(chat)
    chat.steps.fail = fail

    def shown(s):
        w = toast(s)
        return (w is not None and w.get("title", "").startswith(sender) and
                w.get("labels", {}).get("lblFileName") == name)

    steps.wait_for(path, shown, "file toast from " + sender + " with " + name)
    steps.activate(path, pid, "TFileTransReminderForm")
    steps.key("Return")
    steps.wait_for(path, lambda s: toast(s) is None, "the file toast closed after Accept")
    steps.wait_for(path, lambda s: sum(name in row for listed in (chat.chat_of_bob(s) or {}).get("lists", [])
                                       for row in listed.get("rows", [])) > 0,
                   "the finished notice of " + name + " in alice's chat with bob")
    subprocess.run(["import", "-window", "root", shot], check=True)
    rows = [row for listed in (chat.chat_of_bob(steps.probe(path)) or {}).get("lists", [])
            for row in listed.get("rows", []) if name in row]
    print("alice's chat with bob shows: " + rows[-1])


def open_group_files(path, pid, shot):
    steps.open_menu(path, "Menu", "ppMain", lambda: steps.activate(path, pid, "TIMMainForm"))
    steps.highlight(path, "ppMain", "acGroupSendFileMgr")
    steps.key("Return")
    steps.wait_for(path, lambda s: steps.window(s, "TIMSendGroupFileForm") is not None, "the group file window")
    shot_when_drawn(path, "TIMSendGroupFileForm", shot)
    w = steps.window(steps.probe(path), "TIMSendGroupFileForm")
    print("the group file window: " + w.get("title", "") + " with " + ", ".join(w.get("children", [])[:6]))
    steps.activate(path, pid, "TIMSendGroupFileForm")
    steps.key("Escape")
    steps.wait_for(path, lambda s: steps.window(s, "TIMSendGroupFileForm") is None, "the group file window closed")


def main():
    args = sys.argv[1:]
    if len(args) == 6 and args[0] == "toast":
        wait_toast(args[1], args[3], args[4], args[5])
    elif len(args) == 3 and args[0] == "front":
        if steps.window(steps.probe(args[1]), "TIMPrivateChatForm") is not None:
            steps.activate(args[1], int(args[2]), "TIMPrivateChatForm")
            steps.key("Escape")
            steps.wait_for(args[1], lambda s: steps.window(s, "TIMPrivateChatForm") is None,
                           "alice's chat window closed")
        steps.activate(args[1], int(args[2]), "TIMMainForm")
    elif len(args) == 6 and args[0] == "accept":
        accept_offer(args[1], int(args[2]), args[3], args[4], args[5])
    elif len(args) == 3 and args[0] == "closed":
        steps.wait_for(args[1], lambda s: toast(s) is None, "the file toast closed")
    elif len(args) == 4 and args[0] == "group":
        open_group_files(args[1], int(args[2]), args[3])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
