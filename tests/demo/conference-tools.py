#!/usr/bin/env python3
"""The GUI demo's conference-tools stages, in alice's conference window.

    conference-tools.py record-settings <probe file> <Palvo's pid> <screenshot.png>
    conference-tools.py sip-call <probe file> <Palvo's pid> <screenshot.png> <number> <name>
    conference-tools.py vod-manager <probe file> <Palvo's pid> <screenshot.png> <VOD name>

record-settings: Tab until the title bar's settings button (btnSettings) has
the focus, Space opens its menu, Down to "录制设置..." (acRecordSettings) and
Return opens the recording settings dialog; once the probe shows it with
the video module's settings loaded (SettingsLoaded), the screenshot is
saved and Escape closes it.

sip-call: Tab to the chair menu's button (btnChairMenu), Space, Down to
"电话呼叫..." (acConfSipCall) and Return opens the call-out window with the
focus in its number box; the number and, after a Tab, the name are typed,
Tab reaches the start button (btnStartCall) and Space starts the call; once
the probe shows its row ringing ("Calling......", "正在呼叫......"), the
screenshot is saved,
Space on the hang-up-all button (btnStopCall, which has the focus then)
and Return on the question hang the call up and close the window.

vod-manager: in the main window, Tab to the recorded-video button
(btnConfVideos, "视频点播管理...") and Space opens the VOD manager; once the
probe lists the named VOD with its snapshot thumbnail (Vods), the
screenshot is saved and Alt+F4 closes the manager.

Exit status 0 with the screenshot saved, 1 when
a step did not show within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))


def _load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(_here, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


steps = _load("video_settings_stage", "open-video-settings.py")
tiles = _load("conference_tiles_stage", "conference-tiles.py")


# A ringing row's status in the shipped languages.
RINGING = ("|Calling......", "|正在呼叫......")


def fail(message):
    print("conference-tools stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail
tiles.fail = fail


def shown_after(path, snapshot):
    """Waits for two more probes, so that the picture shows what the probe saw."""
    after = snapshot.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after + 1, "a probe after the window was drawn")


def open_menu_entry(path, pid, button, menu, entry):
    steps.activate(path, pid, "TConfMainForm")
    # The window's Tab chain is long: the data area's tabs and tool bars
    # (a whiteboard's among them) come before the title bar again.
    if not tiles.tab_to(path, button, 4 * steps.MAX_PRESSES):
        fail("the title bar's " + button + " did not take the focus")
    steps.key("space")
    steps.highlight(path, menu, entry)
    steps.key("Return")


def record_settings(path, pid, shot):
    open_menu_entry(path, pid, "btnSettings", "ppSettings", "acRecordSettings")

    def dialog(s):
        return steps.window(s, "TVideoRecordSettingsForm") or {}

    loaded = steps.wait_for(path, lambda s: dialog(s).get("properties", {}).get("SettingsLoaded") is True,
                            "the recording settings dialog with the video module's settings")
    shown_after(path, loaded)
    subprocess.run(["import", "-window", "root", shot], check=True)
    steps.activate(path, pid, "TVideoRecordSettingsForm")
    steps.key("Escape")
    steps.wait_for(path, lambda s: steps.window(s, "TVideoRecordSettingsForm") is None,
                   "the recording settings dialog closed")


def tab_in(path, cls, name):
    """Tab until the window's named control has the focus."""
    steps.press_until(path, "Tab",
                      lambda s: (steps.window(s, cls) or {}).get("focus") == name, name)


def sip_call(path, pid, shot, number, name):
    open_menu_entry(path, pid, "btnChairMenu", "ppChair", "acConfSipCall")

    def phones(s):
        return (steps.window(s, "TConfSipCallForm") or {}).get("properties", {}).get("Phones") or []

    steps.wait_for(path, lambda s: steps.window(s, "TConfSipCallForm") is not None, "the call-out window")
    steps.activate(path, pid, "TConfSipCallForm")
    tab_in(path, "TConfSipCallForm", "edtPhoneNumber")
    steps.type_taken(path, number, "50")
    tab_in(path, "TConfSipCallForm", "edtDisplayName")
    steps.type_taken(path, name, "50")
    tab_in(path, "TConfSipCallForm", "btnStartCall")
    steps.key("space")
    ringing = steps.wait_for(path, lambda s: any(number in p and p.endswith(RINGING) for p in phones(s)),
                             "the call's row ringing")
    shown_after(path, ringing)
    subprocess.run(["import", "-window", "root", shot], check=True)
    tab_in(path, "TConfSipCallForm", "btnStopCall")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "QMessageBox") is not None,
                   "the question whether to hang up all calls")
    steps.activate(path, pid, "QMessageBox")
    steps.key("Return")
    steps.wait_for(path, lambda s: steps.window(s, "TConfSipCallForm") is None or
                   not steps.window(s, "TConfSipCallForm").get("visible", True), "the call-out window closed")


def vod_manager(path, pid, shot, name):
    steps.activate(path, pid, "TIMMainForm")

    def main_form(s):
        return steps.window(s, "TIMMainForm") or {}

    # The main window's Tab chain is long (tabs, lists, buttons); a Tab
    # between two unnamed controls changes nothing the probe shows.
    # A window shown meanwhile (the conference's) may take the activation,
    # and the keys with it: the main window is made active again.
    for _ in range(3 * steps.MAX_PRESSES):
        snapshot = steps.probe(path)
        if main_form(snapshot).get("focus") == "btnConfVideos":
            break
        if not main_form(snapshot).get("active"):
            steps.activate(path, pid, "TIMMainForm")
        steps.press_taken(path, "Tab")
    else:
        fail("the main window's recorded-video button (btnConfVideos) was not reached with Tab")
    steps.key("space")

    def vods(s):
        return (steps.window(s, "TConfVodMgrForm") or {}).get("properties", {}).get("Vods") or []

    listed = steps.wait_for(path, lambda s: any(v.startswith(name + " ") and v.endswith("|1") for v in vods(s)),
                            "the VOD manager listing " + name + " with its snapshot")
    shown_after(path, listed)
    subprocess.run(["import", "-window", "root", shot], check=True)
    steps.activate(path, pid, "TConfVodMgrForm")
    steps.key("alt+F4")
    steps.wait_for(path, lambda s: steps.window(s, "TConfVodMgrForm") is None, "the VOD manager closed")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "record-settings":
        record_settings(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif len(sys.argv) == 7 and sys.argv[1] == "sip-call":
        sip_call(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6])
    elif len(sys.argv) == 6 and sys.argv[1] == "vod-manager":
        vod_manager(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
