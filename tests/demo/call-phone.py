#!/usr/bin/env python3
"""The GUI demo's phone stages: alice opens the dialer from her main
window's phone button with the keyboard, chooses a contact's number through
"选择联系人" and calls it; once the call view shows the contact it saves the
first screenshot, hangs up by keyboard, waits for the dialer to return to
idle (nothing answers the call: the hang-up limit ends it) and saves the
second one with the dialled list showing the call.

    call-phone.py <probe file> <Palvo's pid> <contact name (part of it)> <calling.png> <dialled.png>

Each step waits for the program's test probe (PALVO_GUI_PROBE) to show its
effect. Exit status 0 with both screenshots saved, 1 when a step did not
show within its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("videosettings", os.path.join(here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(spec)
spec.loader.exec_module(steps)

# The dialer's hang-up limit is 5 s: ten times that for a loaded machine.
IDLE_WAIT_S = 50


def shoot(shot):
    subprocess.run(["import", "-window", "root", shot], check=True)
    print("screenshot: " + shot)


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, contact, calling, dialled = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]

    def form(cls):
        return lambda s: steps.window(s, cls) or {}

    def state_of(cls):
        return lambda s: (form(cls)(s).get("focus"), tuple(form(cls)(s).get("children", [])),
                          tuple(sorted(form(cls)(s).get("properties", {}).items(), key=str)))

    def focus_on(cls, name):
        return lambda s: form(cls)(s).get("focus") == name

    def phone(s):
        return form("TPhoneMainForm")(s).get("properties", {})

    steps.activate(path, pid, "TIMMainForm")
    main = "TIMMainForm"
    if "btnPhone" not in form(main)(steps.probe(path)).get("children", []):
        steps.fail("the main window shows no phone button")
    steps.press_until(path, "Tab", focus_on(main, "btnPhone"), "the phone button")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "TPhoneMainForm") is not None, "the dialer")
    dialer = "TPhoneMainForm"
    steps.activate(path, pid, dialer)
    steps.press_until(path, "Tab", focus_on(dialer, "btnContacts"), "the contacts button")
    steps.key("space")
    chooser = "TPhoneSelectUserForm"
    steps.wait_for(path, lambda s: steps.window(s, chooser) is not None, "the number chooser")
    steps.activate(path, pid, chooser)
    steps.press_until(path, "Tab", focus_on(chooser, "tvSelUsers"), "the contact tree")
    # Down through the contact tree until a contact with a number is chosen
    # (the groups open with Right).
    for _ in range(steps.MAX_PRESSES):
        if form(chooser)(steps.probe(path)).get("properties", {}).get("ChosenNumber"):
            break
        before = state_of(chooser)(steps.probe(path))
        taken = steps.keys_taken(path, lambda: (steps.key("Right"), steps.key("Down")), 2).get("sequence", 0)
        # The chooser shows the chosen row's numbers on its own check timer,
        # which fires more often than the probe's: two probes after the keys
        # it has looked at the row the keys reached.
        steps.wait_for(path, lambda s: state_of(chooser)(s) != before or s.get("sequence", 0) >= taken + 2,
                       "a probe after the keys")
    number = form(chooser)(steps.probe(path)).get("properties", {}).get("ChosenNumber")
    if not number:
        steps.fail("no contact with a number was chosen in the number chooser")
    print("the number chooser offers " + number)
    steps.press_until(path, "Tab", focus_on(chooser, "btnOk"), "the OK button")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, chooser) is None, "the chooser closed")
    steps.activate(path, pid, dialer)
    steps.key("Return")
    s = steps.wait_for(path, lambda s: phone(s).get("State") == 1 and contact in phone(s).get("CallName", ""),
                       "the call view calling " + contact)
    print("the dialer calls %s (%s): %s" % (phone(s).get("CallName"), phone(s).get("CallURI"),
                                            phone(s).get("StateText")))
    time.sleep(0.5)
    shoot(calling)
    steps.press_until(path, "Tab", focus_on(dialer, "btnCloseChat"), "the hang-up button")
    steps.key("space")
    deadline = time.monotonic() + IDLE_WAIT_S
    while time.monotonic() < deadline:
        s = steps.probe(path)
        if phone(s).get("State") == 0 and number in phone(s).get("DialedNumbers", []):
            break
        time.sleep(0.2)
    else:
        steps.fail("the dialer did not return to idle with the call listed; the last probe: " + str(steps.probe(path)))
    print("the dialer is idle again, its dialled list shows " + number)
    time.sleep(0.5)
    shoot(dialled)


if __name__ == "__main__":
    main()
