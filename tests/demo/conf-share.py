#!/usr/bin/env python3
"""The GUI demo's conference screen-share stages.

    conf-share.py start <probe file> <Palvo's pid> <screenshot.png>
        with alice's conference window open and alice the presenter: Tab
        until the toolbar's screen-share button (btnAppShare) has the focus
        (showing the toolbar with its switch first when it is hidden),
        Space opens the application picker, Return chooses its first row,
        the desktop; then the sharing tool bar (TAppShareToolBarForm) must
        show at the top of the screen, and the stage saves a picture of the
        screen;
    conf-share.py stop <probe file> <Palvo's pid>
        Tab in the tool bar until its end button (btnStopAppShare) has the
        focus, Space, Return on the question; the tool bar must go.

Exit status 0 when the step showed, 1 when it did not within its time, 64
for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("conference_tiles_stage", os.path.join(_here, "conference-tiles.py"))
tiles = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(tiles)
steps = tiles.steps

BAR = "TAppShareToolBarForm"


def fail(message):
    print("conference share stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail
tiles.fail = fail


def bar(s):
    return steps.window(s, BAR)


def bar_focus(s):
    return (bar(s) or {}).get("focus")


def start(path, pid, shot):
    steps.activate(path, pid, "TConfMainForm")
    if not tiles.tab_to(path, "btnAppShare", 4 * steps.MAX_PRESSES):
        if not tiles.tab_to(path, "btnMainMenu", 4 * steps.MAX_PRESSES):
            fail("neither the screen-share button nor the toolbar switch took the focus")
        steps.key("space")
        if not tiles.tab_to(path, "btnAppShare", 4 * steps.MAX_PRESSES):
            fail("the screen-share button did not take the focus")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "TAppShareSelectAppForm") is not None, "the application picker")
    steps.activate(path, pid, "TAppShareSelectAppForm")
    steps.key("Return")
    shown = steps.wait_for(path, lambda s: bar(s) is not None and steps.window(s, "TAppShareSelectAppForm") is None
                           and (bar(s) or {}).get("y") == 0, "the sharing tool bar at the top of the screen")
    after = shown.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after + 1, "a probe after the tool bar was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)


def stop(path, pid):
    steps.activate(path, pid, BAR)
    for _ in range(steps.MAX_PRESSES):
        if bar_focus(steps.probe(path)) == "btnStopAppShare":
            break
        steps.press_taken(path, "Tab")
    if bar_focus(steps.probe(path)) != "btnStopAppShare":
        fail("the end button did not take the focus")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "QMessageBox") is not None, "the question before the end")
    steps.activate(path, pid, "QMessageBox")
    steps.key("Return")
    steps.wait_for(path, lambda s: bar(s) is None, "the tool bar gone")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "start":
        start(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif len(sys.argv) == 4 and sys.argv[1] == "stop":
        stop(sys.argv[2], int(sys.argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
