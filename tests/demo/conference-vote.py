#!/usr/bin/env python3
"""The GUI demo's vote stages in alice's conference window, with the
keyboard; alice holds the presenter role.

    conference-vote.py create <probe file> <Palvo's pid> <screenshot.png> <subject> <question lines>...
    conference-vote.py results <probe file> <Palvo's pid> <screenshot.png> <subject> <voters>
    conference-vote.py publish <probe file> <Palvo's pid> <subject>

create: Tab until the toolbar's "投票" (btnVote) has the focus and Space
chooses the vote area, whose vote list (TVoteListFrame) shows; Tab to its
"新建" (btnVoteNew), Space opens the editor (TVoteEditForm); the subject
typed, Tab, the question lines typed into the memo (a blank line between
two questions); the screenshot; Tab to OK and Space. Once the vote is
listed (the list's probe rows, "<subject>|<status>"), the Menu key on the
list opens its popup and "开始投票" (acVoteStart) starts it: the row shows
status 2.
results: the popup's "查看结果" (acVoteViewResult) shows the results view,
whose statistic line (the view's probe rows, "... <present> ... <voters>
...") must count the voters; then the screenshot.
publish: the popup's stop (acVoteStop), then its publish (acVotePublish):
the row shows status 4.
Exit status 0 when every step showed, 1 when one did not within its time,
64 for a bad command line."""

import importlib.util
import os
import re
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

CONF = "TConfMainForm"
EDITOR = "TVoteEditForm"
# A key with no visible effect (the vote area not chosen yet): the wait
# before it is pressed again.
AREA_WAIT_S = 5


def fail(message):
    print("conference-vote stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail
tiles.fail = fail


def conference(s):
    return steps.window(s, CONF) or {}


def children(s):
    return conference(s).get("children", [])


def vote_rows(s):
    for listed in conference(s).get("lists", []):
        if listed.get("class") == "TVoteListFrame":
            return listed.get("rows", [])
    return []


def status_of(s, subject):
    for row in vote_rows(s):
        title, _, status = row.rpartition("|")
        if title == subject:
            return status
    return None


def tab_to(path, name):
    if not tiles.tab_to(path, name, 4 * steps.MAX_PRESSES):
        fail(name + " did not take the focus")


def popup(path, pid, entry):
    """The list's popup by the Menu key, the entry highlighted and chosen."""
    steps.activate(path, pid, CONF)
    tab_to(path, "lvVotes")
    steps.key("Menu")
    steps.highlight(path, "ppVotes", entry)
    steps.key("Return")
    steps.wait_for(path, lambda s: steps.named(s, "ppVotes") is None, "the popup closed")


def choose_vote_area(path, pid):
    steps.activate(path, pid, CONF)
    for _ in range(3):
        if "btnVoteNew" in children(steps.probe(path)):
            return
        if not tiles.tab_to(path, "btnVote", 4 * steps.MAX_PRESSES):
            if not tiles.tab_to(path, "btnMainMenu", 4 * steps.MAX_PRESSES):
                fail("neither the vote button nor the toolbar switch took the focus")
            steps.key("space")
            tab_to(path, "btnVote")
        steps.key("space")
        # The button is enabled once the presenter role has come.
        deadline = time.monotonic() + AREA_WAIT_S
        while time.monotonic() < deadline and "btnVoteNew" not in children(steps.probe(path)):
            time.sleep(0.1)
    steps.wait_for(path, lambda s: "btnVoteNew" in children(s), "the vote list in the vote area")


def create(path, pid, shot, subject, lines):
    choose_vote_area(path, pid)
    tab_to(path, "btnVoteNew")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, EDITOR) is not None, "the vote editor")
    steps.activate(path, pid, EDITOR)

    def focus(s):
        return (steps.window(s, EDITOR) or {}).get("focus")

    steps.press_until(path, "Tab", lambda s: focus(s) == "edtVoteTitle", "the subject box")
    steps.type_taken(path, subject)
    steps.press_until(path, "Tab", lambda s: focus(s) == "memQuestions", "the questions")
    # Line by line: xdotool types a line break as a key Qt takes for no text.
    for i, line in enumerate(lines):
        if i > 0:
            steps.press_counted(path, "Return")
        if line:
            steps.type_taken(path, line)
    typed = steps.probe(path).get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > typed + 1, "a probe after the typing was drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)
    steps.press_until(path, "Tab", lambda s: focus(s) == "btnOk", "the OK button")
    steps.key("space")
    steps.wait_for(path, lambda s: steps.window(s, EDITOR) is None, "the editor closed")
    steps.wait_for(path, lambda s: status_of(s, subject) == "1", "the new vote listed")
    popup(path, pid, "acVoteStart")
    steps.wait_for(path, lambda s: status_of(s, subject) == "2", "the vote started")


def statistic(s):
    """The results view's statistic line (its probe rows)."""
    for listed in conference(s).get("lists", []):
        if listed.get("class") == "TVotePublishingFrame" and listed.get("rows"):
            return listed["rows"][0]
    return ""


def results(path, pid, shot, subject, voters):
    if status_of(steps.probe(path), subject) != "2":
        fail("the vote " + subject + " does not run")
    popup(path, pid, "acVoteViewResult")

    def counted(s):
        numbers = re.findall(r"\d+", statistic(s))
        return len(numbers) == 2 and int(numbers[1]) == voters

    shown = steps.wait_for(path, counted, "the results counting " + str(voters) + " voters")
    after = shown.get("sequence", 0)
    steps.wait_for(path, lambda s: s.get("sequence", 0) > after + 1, "a probe after the results were drawn")
    subprocess.run(["import", "-window", "root", shot], check=True)
    print("the results: " + statistic(shown))


def publish(path, pid, subject):
    popup(path, pid, "acVoteStop")
    steps.wait_for(path, lambda s: status_of(s, subject) == "3", "the vote stopped")
    popup(path, pid, "acVotePublish")
    steps.wait_for(path, lambda s: status_of(s, subject) == "4", "the vote published")


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "create" and len(sys.argv) >= 7:
        create(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6:])
    elif mode == "results" and len(sys.argv) == 7:
        results(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], int(sys.argv[6]))
    elif mode == "publish" and len(sys.argv) == 5:
        publish(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(64)


if __name__ == "__main__":
    main()
