#!/usr/bin/env python3
"""The GUI demo's conference-files stage: alice opens the conference file
manager from her conference window's toolbar with the keyboard, downloads
the file bob uploaded into a folder and uploads a file of her own through
the open dialog, and the stage saves a screenshot.

    conference-files.py <probe file> <Palvo's pid> <screenshot.png> <bob's file name> <bob's file>
                        <save path> <alice's file>

With alice's conference window open (the conference stage): Tab until the
toolbar's file button (btnFileMgr) has the focus, Space opens the file
manager (TConfFileMgrForm), whose probe lists each file as
"<name>|<uploader>|<status>|<percent>" (Files). Once bob's file is listed:
Tab to the list, Home makes its row current, the Menu key checks it and
opens the row's menu, "下载" (acDownloadFile) opens the save dialog, the save
path typed and Return; the copy must equal bob's file. Then Tab to the
upload button, Space opens its menu, "上传文件" (acUploadFile) opens the open
dialog, alice's file typed and Return; the probe must list her file idle
(uploaded); after the screenshot Alt+F4 closes the window. Exit status 0
with the screenshot saved, 1 when a step did not
show within its time, 64 for a bad command line."""

import filecmp
import importlib.util
import os
import subprocess
import sys
import time

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)
_spec = importlib.util.spec_from_file_location("conference_tiles_stage", os.path.join(_here, "conference-tiles.py"))
tiles = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(tiles)

FILES = "TConfFileMgrForm"


def fail(message):
    print("conference-files stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail
tiles.fail = fail


def form(s):
    return steps.window(s, FILES) or {}


def rows(s):
    return form(s).get("properties", {}).get("Files") or []


def row(s, name):
    for listed in rows(s):
        if listed.split("|")[0] == name:
            return listed.split("|")
    return None


def focus_on(name):
    return lambda s: form(s).get("focus") == name


def activate_files(path, pid):
    """The file manager made active: asked of the window manager, then a
    click on its top strip (the window manager may keep the focus on the
    conference window over the screen)."""
    deadline = time.monotonic() + steps.PATIENCE_S
    while time.monotonic() < deadline:
        w = form(steps.probe(path))
        wid = steps.x_window(pid, w) if w else None
        if wid:
            for way in (("windowactivate", "--sync", wid), ("mousemove", "--window", wid, "4", "4", "click", "1"),
                        ("windowfocus", "--sync", wid)):
                steps.xdotool(*way)
                if steps.within(path, lambda s: form(s).get("active"), 2):
                    return
        time.sleep(0.2)
    fail(FILES + " did not become active")


def open_file_manager(path, pid):
    steps.activate(path, pid, "TConfMainForm")
    if not tiles.tab_to(path, "btnFileMgr", 4 * steps.MAX_PRESSES):
        if not tiles.tab_to(path, "btnMainMenu", 4 * steps.MAX_PRESSES):
            fail("neither the file button nor the toolbar switch took the focus")
        steps.key("space")
        if not tiles.tab_to(path, "btnFileMgr", 4 * steps.MAX_PRESSES):
            fail("the file button did not take the focus")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, FILES) is not None, "the conference file manager")


def main():
    if len(sys.argv) != 8:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, shot, bob_name, bob_file, save_path, upload = sys.argv[1:8]
    pid = int(pid)
    open_file_manager(path, pid)
    steps.wait_for(path, lambda s: (row(s, bob_name) or [""] * 3)[2] == "ftsIdle", "bob's " + bob_name + " listed")

    # Bob's file into the folder alice chooses.
    activate_files(path, pid)
    steps.press_until(path, "Tab", focus_on("lvFiles"), "the file list")
    steps.key("Home")
    steps.key("Menu")
    steps.highlight(path, "ppConfFiles", "acDownloadFile")
    steps.key("Return")
    steps.answer_file_dialog(path, pid, save_path)
    deadline = time.monotonic() + steps.PATIENCE_S
    while not (os.path.exists(save_path) and filecmp.cmp(bob_file, save_path, shallow=False)):
        if time.monotonic() > deadline:
            fail("the download of " + bob_name + " did not arrive whole at " + save_path)
        time.sleep(0.1)
    steps.wait_for(path, lambda s: (row(s, bob_name) or [""] * 3)[2] == "ftsIdle", "the download ended")

    # Her own file through the open dialog.
    mine = os.path.basename(upload)
    activate_files(path, pid)
    steps.press_until(path, "Tab", focus_on("btnUpload"), "the upload button")
    steps.key("space")
    steps.highlight(path, "ppUpload", "acUploadFile")
    steps.key("Return")
    steps.answer_file_dialog(path, pid, upload)
    steps.wait_for(path, lambda s: (row(s, mine) or [""] * 3)[2] == "ftsIdle", "her " + mine + " uploaded")
    shown = steps.probe(path).get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > shown + 1, "a probe after the list was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)
    # Closed, the window only hides: the toolbar's button brings it back.
    # The window manager's Alt+F4 goes to the window with the X focus (after
    # the file dialog Qt may not count its window active again).
    wid = steps.x_window(pid, form(steps.probe(path)))
    if not wid:
        fail("the file manager is not on the screen")
    steps.xdotool("windowactivate", "--sync", wid)
    if steps.xdotool("getactivewindow").stdout.strip() != wid:
        fail("the file manager did not take the focus")
    steps.key("alt+F4")
    steps.wait_for(path, lambda s: steps.window(s, FILES) is None, "the file manager closed")


if __name__ == "__main__":
    main()
