#!/usr/bin/env python3
"""The GUI demo's avatar stage: alice chooses a system avatar from her avatar
dialog with the keyboard, as a user would, and the stage saves a picture of
her main window.

    choose-avatar.py <probe file> <Palvo's pid> <avatar button> <screenshot.png>

The way: the Menu key opens the main menu; Down to the settings submenu,
Right into it, Down to "my profile", Return opens her profile; Tab to its
"change avatar" button, Space opens the avatar dialog; Tab to its system
page button, Space shows the system avatars; Tab to the avatar button
named (btnAvatar0, btnAvatar1, ...), Space chooses it; Tab to OK, Space
sends the choice and closes the dialog; Escape closes the profile. Each
step waits for the program's test probe (PALVO_GUI_PROBE) to show its
effect, with the helpers of the video-settings stage. Exit status 0 with
the screenshot saved, 1 when a step did not show within its time, 64 for a
bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)


def fail(message):
    print("avatar stage: " + message, file=sys.stderr)
    sys.exit(1)


# The helpers report in this stage's name.
steps.fail = fail


def tab_to(path, cls, name):
    steps.press_until(path, "Tab", lambda s: (steps.window(s, cls) or {}).get("focus") == name,
                      name + " of " + cls)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, button, shot = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

    steps.open_menu(path, "Menu", "ppMain", lambda: steps.activate(path, pid, "TIMMainForm"))
    steps.highlight(path, "ppMain", "mmSystemOptions")
    steps.key("Right")
    steps.highlight(path, "mmSystemOptions", "acMyPersonalInfo")
    steps.key("Return")
    steps.wait_for(path, lambda s: steps.window(s, "TUserInfoForm") is not None, "profile")
    steps.activate(path, pid, "TUserInfoForm")
    tab_to(path, "TUserInfoForm", "btnChangeAvatar")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "TUserChangeAvatarForm") is not None, "avatar dialog")
    steps.activate(path, pid, "TUserChangeAvatarForm")
    tab_to(path, "TUserChangeAvatarForm", "btnSysAvatar")
    steps.key("space")
    steps.wait_for(path, lambda s: button in (steps.window(s, "TUserChangeAvatarForm") or {}).get("children", []),
                   "the system avatars")
    tab_to(path, "TUserChangeAvatarForm", button)
    steps.key("space")
    tab_to(path, "TUserChangeAvatarForm", "btnOk")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, "TUserChangeAvatarForm") is None, "the avatar dialog closed")
    steps.activate(path, pid, "TUserInfoForm")
    steps.key("Escape")
    steps.wait_for(path, lambda s: steps.window(s, "TUserInfoForm") is None, "the profile closed")
    steps.activate(path, pid, "TIMMainForm")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
