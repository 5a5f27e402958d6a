#!/usr/bin/env python3
"""The GUI demo's sms-sent stage: alice opens the SMS window from her main
window's SMS button with the keyboard, adds two numbers, types a text and
sends it, as a user would; then opens the conversation on the
conversations page and saves a screenshot.

    send-sms.py <probe file> <Palvo's pid> <number>... <text> <screenshot.png>

Each step waits for the program's test probe (PALVO_GUI_PROBE) to show its
effect. Exit status 0 with the screenshot saved, 1 when a step did not show
within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("videosettings", os.path.join(here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(spec)
spec.loader.exec_module(steps)

# Tries of Enter on the conversation list, and how long each waits for the
# conversation to open.
ENTER_TRIES = 3
ENTER_WAIT_S = 5


def main():
    if len(sys.argv) < 6:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid = sys.argv[1], int(sys.argv[2])
    numbers, text, shot = sys.argv[3:-2], sys.argv[-2], sys.argv[-1]

    def form(cls):
        return lambda s: steps.window(s, cls) or {}

    def focus_on(cls, name):
        return lambda s: form(cls)(s).get("focus") == name

    steps.activate(path, pid, "TIMMainForm")
    main = form("TIMMainForm")
    if "btnSMS" not in main(steps.probe(path)).get("children", []):
        steps.fail("the main window shows no SMS button: " + ", ".join(main(steps.probe(path)).get("children", [])))
    # The main window's Tab chain is long (tabs, lists, buttons): the
    # focus stops are noted for the message when the button is not reached.
    visited = []
    for _ in range(3 * steps.MAX_PRESSES):
        snapshot = steps.probe(path)
        if main(snapshot).get("focus") == "btnSMS":
            break
        visited.append(main(snapshot).get("focus"))
        steps.press_taken(path, "Tab")
    else:
        steps.fail("the SMS button was not reached with Tab; the focus went " + " > ".join(map(str, visited)))
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "TSMSMainForm") is not None, "the SMS window")
    steps.activate(path, pid, "TSMSMainForm")
    sms = "TSMSMainForm"
    steps.press_until(path, "Tab", focus_on(sms, "edtPhoneNumber"), "the number box")
    for number in numbers:
        steps.xdotool("type", "--delay", "20", number)
        steps.key("Return")
    steps.wait_for(path, lambda s: len([c for c in form(sms)(s).get("children", []) if c == "PhoneButton"])
                   == len(numbers), "a button for each number")
    steps.press_until(path, "Tab", focus_on(sms, "memContent"), "the text")
    steps.type_taken(path, text, "20")
    steps.press_until(path, "Tab", focus_on(sms, "btnSend"), "the send button")
    steps.key("space")
    box = steps.wait_for(path, lambda s: steps.window(s, "QMessageBox") is not None, "the sent message box")
    print("the SMS window says: " + steps.window(box, "QMessageBox").get("text", ""))
    steps.activate(path, pid, "QMessageBox")
    steps.key("Return")
    steps.wait_for(path, lambda s: steps.window(s, "QMessageBox") is None, "the box closed")
    steps.activate(path, pid, sms)
    # The page buttons: Tab to the first, Down to the conversations.
    steps.press_until(path, "Tab", focus_on(sms, "btnNew"), "the page buttons")
    steps.press_until(path, "Down", focus_on(sms, "btnHistory"), "the conversations page")
    steps.press_until(path, "Tab", focus_on(sms, "lvRecents"), "the conversation list")

    def bubble_shown(s):
        for lst in form(sms)(s).get("lists", []):
            if lst.get("objectName") == "SMSHistoryListBox" and any(text in row for row in lst.get("rows", [])):
                return True
        return False

    # Down picks the newest conversation, Enter opens it; a key that came
    # before the list was ready is pressed again.
    for _ in range(ENTER_TRIES):
        steps.press_counted(path, "Down")
        steps.press_counted(path, "Return")
        deadline = time.monotonic() + ENTER_WAIT_S
        while time.monotonic() < deadline and not bubble_shown(steps.probe(path)):
            time.sleep(0.1)
        if bubble_shown(steps.probe(path)):
            return shot
        steps.activate(path, pid, sms)
    steps.wait_for(path, bubble_shown, "the sent SMS as a bubble")
    return shot


if __name__ == "__main__":
    shot = main()
    subprocess.run(["import", "-window", "root", shot], check=True)
    print("screenshot: " + shot)
