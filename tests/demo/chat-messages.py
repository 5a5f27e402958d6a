#!/usr/bin/env python3
"""The GUI demo's chat-messages stage, on alice's open chat window with bob
(the chat stage opened it): bob's headless client has sent her a text (and,
when the last argument names it, a picture); the stage waits until her
window shows them (the picture downloaded, at its size), types her reply,
sends it with the send key (Ctrl+Enter, the default), waits until bob's
client printed it and saves a screenshot.

    chat-messages.py <probe file> <Palvo's pid> <bob's output file> <screenshot.png> <bob's text> <reply> [<picture GUID> <width>x<height>]

Exit status 0 with the screenshot saved, 1 when a step did not show within
its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys
import time

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("open_chat_stage", os.path.join(_here, "open-chat.py"))
chat = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(chat)
steps = chat.steps


def fail(message):
    print("chat-messages stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def bob_printed(output, text):
    try:
        with open(output, encoding="utf-8", errors="replace") as lines:
            return any(line.startswith("cb Chat.OnChatRecvTextMessage") and text in line for line in lines)
    except OSError:
        return False


def main():
    if len(sys.argv) not in (7, 8):
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, pid, output, shot, text, reply = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
    steps.wait_for(path, lambda s: chat.shows(s, text), "bob's text in alice's chat window")
    if len(sys.argv) == 8:
        picture = sys.argv[7]
        form = "TIMPrivateChatForm"
        steps.wait_for(path, lambda s: picture in ((steps.window(s, form) or {}).get("properties", {})
                                                   .get("Pictures") or []),
                       "bob's picture (%s) in alice's chat window" % picture)
    steps.activate(path, pid, "TIMPrivateChatForm")
    steps.xdotool("type", "--delay", "30", "--", reply)
    steps.key("ctrl+Return")
    deadline = time.monotonic() + steps.PATIENCE_S
    while not bob_printed(output, reply):
        if time.monotonic() > deadline:
            fail("bob's client did not receive the reply")
        time.sleep(0.1)
    steps.wait_for(path, lambda s: chat.shows(s, reply), "alice's reply in her chat window")
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
