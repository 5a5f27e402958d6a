#!/usr/bin/env python3
"""The GUI demo's session stages in alice's chat window with bob.

    chat-sessions.py video-call <probe file> <Palvo's pid> <screenshot.png> <caller>
        closes the audio and video settings when an earlier stage left them
        open (no call is answered while they are), waits for bob's video
        call toast (TVideoChatReminderForm), accepts it
        with the keyboard (Return on its first link), waits until alice's
        chat window with bob shows the running call (its remote picture,
        pnlRemoteVideo) and until that picture holds his test-pattern
        camera, not a blank area; saves a screenshot of the running call;
    chat-sessions.py hang-up <probe file> <Palvo's pid>
        clicks the call's hang-up button (btnClose of the video frame) and
        waits for the duration text in the window's prompt bar (lblPrompt),
        which it prints;
    chat-sessions.py voice-message <probe file> <Palvo's pid> <screenshot.png> <seconds>
        clicks the window's record button (btnStartRecordAudioMsg), waits
        for the recording bar (pnlAudioRecord) to count the seconds, clicks
        its Send (btnSendAudioMsg) and waits until the bar is gone; saves a
        screenshot of the window with the message sent;
    chat-sessions.py assist-accept <probe file> <Palvo's pid> <screenshot.png> <caller>
        waits for the caller's request to control alice's computer as a toast
        (TAppShareReminderForm), accepts it with the keyboard (Return on its
        first link) and waits for the running remote-assistance tab in her
        chat window with bob (pnlHostProcessing); saves a screenshot;
    chat-sessions.py assist-target <probe file> <Palvo's pid>
        brings alice's main window to the front with its friends tab shown
        and prints the screen point of its organisation tab
        (btnOrganizationTab) as "<x> <y>";
    chat-sessions.py assist-switched <probe file> <Palvo's pid> <screenshot.png>
        waits until the main window shows the organisation tab's tree
        (tvPubGroup); saves a screenshot;
    chat-sessions.py crowd-share <probe file> <Palvo's pid> <screenshot.png> <crowd id> <file name> <save path> <original>
        in alice's open crowd window, clicks its shared-files button
        (btnBigCrowdShare), waits for the file in the shared files
        (lbCrowdShare), clicks its row, opens the row's menu with the Menu
        key, chooses "下载" (acDownloadFile) and types the save path into the
        save dialog; waits until the downloaded copy equals bob's file and saves a
        screenshot.

Exit status 0 when the step showed, 1 when it did not within its time, 64
for a bad command line."""

import filecmp
import importlib.util
import os
import subprocess
import sys
import tempfile
import time

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("file_stages", os.path.join(_here, "file-stages.py"))
files = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(files)
steps = files.steps
_crowd_spec = importlib.util.spec_from_file_location("open_crowd_stage", os.path.join(_here, "open-crowd.py"))
crowds = importlib.util.module_from_spec(_crowd_spec)
_crowd_spec.loader.exec_module(crowds)
_chat_spec = importlib.util.spec_from_file_location("open_chat_stage", os.path.join(_here, "open-chat.py"))
chat = importlib.util.module_from_spec(_chat_spec)
_chat_spec.loader.exec_module(chat)

VIDEO_TOAST = "TVideoChatReminderForm"
# A test pattern has bars and a moving stamp; an empty video area is one colour.
PATTERN_DEVIATION = 0.05
PICTURE_WAIT_S = 30


def fail(message):
    print("session stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail
chat.steps.fail = fail
crowds.steps.fail = fail


def on_screen(w, name):
    """The child's rectangle in root coordinates, or None."""
    rect = (w or {}).get("rects", {}).get(name)
    if not rect or rect[2] <= 0 or rect[3] <= 0:
        return None
    return [w.get("x", 0) + rect[0], w.get("y", 0) + rect[1], rect[2], rect[3]]


def deviation(shot, rect):
    out = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (rect[2], rect[3], rect[0], rect[1]),
                          "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"],
                         check=True, capture_output=True, text=True).stdout
    return float(out.strip() or 0)


def close_media_settings(path, pid):
    """An earlier stage may have left the audio and video settings open: no
    call is answered while they are."""
    for key in ("Escape", "alt+F4"):
        if steps.window(steps.probe(path), "TMediaSettingsForm") is None:
            return
        steps.activate(path, pid, "TMediaSettingsForm")
        steps.key(key)
        steps.wait_until(path, lambda s: steps.window(s, "TMediaSettingsForm") is None)
    if steps.window(steps.probe(path), "TMediaSettingsForm") is not None:
        fail("the audio and video settings did not close")


def video_call(path, pid, shot, caller):
    close_media_settings(path, pid)
    def ringing(s):
        w = steps.window(s, VIDEO_TOAST)
        return w is not None and w.get("title", "").startswith(caller)

    steps.wait_for(path, ringing, "video call toast from " + caller)
    steps.activate(path, pid, VIDEO_TOAST)
    steps.key("Return")
    steps.wait_for(path, lambda s: steps.window(s, VIDEO_TOAST) is None, "the video call toast closed after Accept")
    steps.wait_for(path, lambda s: on_screen(chat.chat_of_bob(s), "pnlRemoteVideo") is not None,
                   "the running call's remote picture in alice's chat window with bob")
    steps.activate(path, pid, "TIMPrivateChatForm")
    # His camera's pictures come over the video relay: wait until they show.
    deadline = time.monotonic() + PICTURE_WAIT_S
    value = 0.0
    with tempfile.TemporaryDirectory() as folder:
        grab = os.path.join(folder, "grab.png")
        while time.monotonic() < deadline:
            rect = on_screen(chat.chat_of_bob(steps.probe(path)), "pnlRemoteVideo")
            if rect is not None:
                # Her own small picture lies at the bottom right: the top left is his.
                rect = [rect[0], rect[1], rect[2] * 3 // 5, rect[3] * 3 // 5]
                subprocess.run(["import", "-window", "root", grab], check=True)
                value = deviation(grab, rect)
                if value >= PATTERN_DEVIATION:
                    os.replace(grab, shot)
                    print("the running call shows bob's camera (picture deviation %.3f)" % value)
                    return
            time.sleep(0.3)
    fail("bob's camera did not show in the call within %d s (picture deviation %.3f)" % (PICTURE_WAIT_S, value))


def hang_up(path, pid):
    click(path, pid, "btnClose")
    ended = steps.wait_for(path, lambda s: (chat.chat_of_bob(s) or {}).get("labels", {}).get("lblPrompt", "") != "" and
                           "pnlRemoteVideo" not in (chat.chat_of_bob(s) or {}).get("children", []),
                           "the call's end in alice's prompt bar")
    print("alice's prompt bar: " + chat.chat_of_bob(ended)["labels"]["lblPrompt"])


def click(path, pid, name):
    w = chat.chat_of_bob(steps.probe(path))
    rect = (w or {}).get("rects", {}).get(name)
    wid = steps.x_window(pid, w) if w else None
    if not rect or not wid:
        fail("no " + name + " in alice's chat window with bob")
    steps.xdotool("mousemove", "--window", wid, str(rect[0] + rect[2] // 2), str(rect[1] + rect[3] // 2),
                  "click", "1")


def recorded_seconds(s):
    text = (chat.chat_of_bob(s) or {}).get("labels", {}).get("lblRecordTime", "").rstrip('"')
    return int(text) if text.isdigit() else -1


def voice_message(path, pid, shot, seconds):
    steps.activate(path, pid, "TIMPrivateChatForm")
    def prompt(s):
        return (chat.chat_of_bob(s) or {}).get("labels", {}).get("lblPrompt", "")

    # The prompt bar may still tell of the call: only a new text says why
    # the recording did not start.
    before = prompt(steps.probe(path))
    click(path, pid, "btnStartRecordAudioMsg")
    started = steps.wait_for(path, lambda s: "pnlAudioRecord" in (chat.chat_of_bob(s) or {}).get("children", []) or
                             prompt(s) not in ("", before), "the recording bar or a prompt")
    if "pnlAudioRecord" not in chat.chat_of_bob(started).get("children", []):
        fail("the recording did not start: " + prompt(started))
    steps.wait_for(path, lambda s: recorded_seconds(s) >= seconds,
                   "the recording bar counting %d seconds" % seconds)
    click(path, pid, "btnSendAudioMsg")
    steps.wait_for(path, lambda s: "pnlAudioRecord" not in (chat.chat_of_bob(s) or {}).get("children", []),
                   "the recording bar gone after Send")
    files.shot_when_drawn(path, "TIMPrivateChatForm", shot)
    print("alice sent a voice message of %d seconds" % seconds)


ASSIST_TOAST = "TAppShareReminderForm"


def assist_accept(path, pid, shot, caller):
    def asking(s):
        w = steps.window(s, ASSIST_TOAST)
        return w is not None and w.get("title", "").startswith(caller)

    steps.wait_for(path, asking, "the remote-assistance toast from " + caller)
    steps.activate(path, pid, ASSIST_TOAST)
    steps.key("Return")
    steps.wait_for(path, lambda s: steps.window(s, ASSIST_TOAST) is None, "the toast closed after Accept")
    steps.wait_for(path, lambda s: "pnlHostProcessing" in (chat.chat_of_bob(s) or {}).get("children", []),
                   "the running remote-assistance tab in alice's chat window with bob")
    files.shot_when_drawn(path, "TIMPrivateChatForm", shot)
    print("alice shares her screen with bob and allows his control")


def main_rects(s):
    return (steps.window(s, "TIMMainForm") or {}).get("rects", {})


def assist_target(path, pid):
    steps.activate(path, pid, "TIMMainForm")
    if "lbFriends" not in main_rects(steps.probe(path)):
        w = steps.window(steps.probe(path), "TIMMainForm")
        tab = main_rects(steps.probe(path)).get("btnFriendsTab")
        wid = steps.x_window(pid, w) if w else None
        if not tab or not wid:
            fail("the main window shows no friends tab")
        steps.xdotool("mousemove", "--window", wid, str(tab[0] + tab[2] // 2), str(tab[1] + tab[3] // 2),
                      "click", "1")
        steps.wait_for(path, lambda s: "lbFriends" in main_rects(s), "the friends tab")
    point = on_screen(steps.window(steps.probe(path), "TIMMainForm"), "btnOrganizationTab")
    if point is None:
        fail("the main window shows no organisation tab")
    print("%d %d" % (point[0] + point[2] // 2, point[1] + point[3] // 2))


def assist_switched(path, pid, shot):
    steps.wait_for(path, lambda s: "tvPubGroup" in main_rects(s), "the organisation tab chosen by bob's click")
    files.shot_when_drawn(path, "TIMMainForm", shot)
    print("bob's click chose alice's organisation tab")


# The shared files' rows are 25 pixels high until one is selected.
CROWD_ROW = 25


def crowd_share(path, pid, shot, crowd, name, save_path, original):
    def window_of(s):
        return crowds.crowd_window(s, crowd)

    w = window_of(steps.wait_for(path, lambda s: window_of(s) is not None, "alice's crowd window"))
    button = w.get("rects", {}).get("btnBigCrowdShare")
    wid = steps.x_window(pid, w)
    if not button or not wid:
        fail("no shared-files button in the crowd window")
    steps.xdotool("windowactivate", "--sync", wid)
    steps.xdotool("mousemove", "--window", wid, str(button[0] + button[2] // 2), str(button[1] + button[3] // 2),
                  "click", "1")

    def listed(s):
        return crowds.list_rows(window_of(s) or {}, "lbCrowdShare")

    shown = steps.wait_for(path, lambda s: name in listed(s), name + " in the crowd's shared files")
    index = listed(shown).index(name)
    rect = window_of(shown)["rects"]["lbCrowdShare"]
    steps.xdotool("mousemove", "--window", wid, str(rect[0] + 60), str(rect[1] + index * CROWD_ROW + CROWD_ROW // 2),
                  "click", "1")
    steps.open_menu(path, "Menu", "ppCrowdShare")
    steps.highlight(path, "ppCrowdShare", "acDownloadFile")
    steps.key("Return")
    steps.answer_file_dialog(path, pid, save_path)
    deadline = time.monotonic() + steps.PATIENCE_S
    while not (os.path.exists(save_path) and filecmp.cmp(original, save_path, shallow=False)):
        if time.monotonic() > deadline:
            fail("the download of " + name + " did not arrive whole at " + save_path)
        time.sleep(0.1)
    shown = steps.probe(path).get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > shown + 1, "a probe after the list was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)
    print("the crowd's shared files: " + ", ".join(listed(steps.probe(path))))


def main():
    args = sys.argv[1:]
    if len(args) == 5 and args[0] == "video-call":
        video_call(args[1], int(args[2]), args[3], args[4])
    elif len(args) == 3 and args[0] == "hang-up":
        hang_up(args[1], int(args[2]))
    elif len(args) == 5 and args[0] == "assist-accept":
        assist_accept(args[1], int(args[2]), args[3], args[4])
    elif len(args) == 3 and args[0] == "assist-target":
        assist_target(args[1], int(args[2]))
    elif len(args) == 4 and args[0] == "assist-switched":
        assist_switched(args[1], int(args[2]), args[3])
    elif len(args) == 8 and args[0] == "crowd-share":
        crowd_share(args[1], int(args[2]), args[3], int(args[4]), args[5], args[6], args[7])
    elif len(args) == 5 and args[0] == "voice-message":
        voice_message(args[1], int(args[2]), args[3], int(args[4]))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
