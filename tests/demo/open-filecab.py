#!/usr/bin/env python3
"""The GUI demo's file cabinet stages, as a user would with the keyboard.

    open-filecab.py <probe file> <Palvo's pid> <file to upload> <screenshot.png>
    open-filecab.py company-tab <probe file> <Palvo's pid>
    open-filecab.py company <probe file> <Palvo's pid> <pushed name> <file to upload> <screenshot.png>

The first form (stage filecab-own): alice opens "我的文件柜" from her main
window's file cabinet button, makes the folder "Reports" with Ctrl+N, opens
it with Enter and uploads the file into it through the file dialog (Ctrl+U).
company-tab: the open cabinet window goes to the company tab with the arrow
key from the own tab. company (stage filecab-company): once the company tab
lists the pushed name (a file another member uploaded meanwhile), alice
uploads the file into the company cabinet.
Each step waits for the program's test probe (PALVO_GUI_PROBE) to show its
effect. Exit status 0 with the screenshot saved, 1 when a step did not
show within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("videosettings", os.path.join(here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(spec)
spec.loader.exec_module(steps)

CAB = "TFileCabMainForm"


def form(cls):
    return lambda s: steps.window(s, cls) or {}


def focus_on(cls, name):
    return lambda s: form(cls)(s).get("focus") == name


def prop(s, name):
    return form(CAB)(s).get("properties", {}).get(name)


def upload_file(path, pid, upload):
    """Ctrl+U in the cabinet window, the file's path typed into the dialog;
    waits until the list shows the file."""
    steps.activate(path, pid, CAB)
    steps.key("ctrl+u")
    steps.answer_file_dialog(path, pid, upload)
    name = os.path.basename(upload)
    steps.wait_for(path, lambda s: name in (prop(s, "ShownNames") or []), "the uploaded " + name)


def company_tab(path, pid):
    steps.activate(path, pid, CAB)
    steps.press_until(path, "Tab", focus_on(CAB, "btnMyFileCab"), "the own cabinet's tab")
    steps.key("Right")
    steps.wait_for(path, lambda s: prop(s, "ShownFileCabType") == 3, "the company cabinet shown")


def company(path, pid, pushed, upload):
    steps.wait_for(path, lambda s: pushed in (prop(s, "ShownNames") or []), "the pushed " + pushed)
    upload_file(path, pid, upload)


def own(path, pid, upload):
    steps.activate(path, pid, "TIMMainForm")
    if "btnFileCab" not in form("TIMMainForm")(steps.probe(path)).get("children", []):
        steps.fail("the main window shows no file cabinet button")
    # The main window's Tab chain is long (tabs, lists, buttons).
    for _ in range(3 * steps.MAX_PRESSES):
        snapshot = steps.probe(path)
        if focus_on("TIMMainForm", "btnFileCab")(snapshot):
            break
        steps.press_taken(path, "Tab")
    else:
        steps.fail("the file cabinet button was not reached with Tab")
    steps.key("space")
    steps.wait_for(path, lambda s: prop(s, "ShownFileCabType") == 1, "my cabinet shown")
    steps.activate(path, pid, CAB)
    steps.key("ctrl+n")
    steps.wait_for(path, lambda s: steps.window(s, "TInputQueryForm") is not None, "the folder name box")
    steps.activate(path, pid, "TInputQueryForm")
    steps.xdotool("type", "--delay", "20", "Reports")
    steps.key("Return")
    steps.wait_for(path, lambda s: "Reports" in (prop(s, "ShownNames") or []), "the folder Reports")
    steps.activate(path, pid, CAB)
    # The new folder of mine is selected: Enter in the list opens it.
    steps.press_until(path, "Tab", focus_on(CAB, "lvFiles"), "the file list")
    steps.key("Return")
    steps.wait_for(path, lambda s: prop(s, "ShownFolder") == "Reports", "the folder Reports opened")
    upload_file(path, pid, upload)


def usage():
    print(__doc__, file=sys.stderr)
    sys.exit(64)


def main():
    args = sys.argv[1:]
    if args and args[0] == "company-tab":
        if len(args) != 3:
            usage()
        company_tab(args[1], int(args[2]))
        return None
    if args and args[0] == "company":
        if len(args) != 6:
            usage()
        company(args[1], int(args[2]), args[3], args[4])
        return args[5]
    if len(args) != 4:
        usage()
    own(args[0], int(args[1]), args[2])
    return args[3]


if __name__ == "__main__":
    shot = main()
    if shot:
        subprocess.run(["import", "-window", "root", shot], check=True)
        print("screenshot: " + shot)
