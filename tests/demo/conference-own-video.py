#!/usr/bin/env python3
"""The GUI demo's conference-own-video stage: once alice's entry into the
conference has ended, her own test-pattern camera opens in the huge area of
her conference window; the stage waits until the probe shows that camera
there with its view painting frames, and saves a screenshot.

    conference-own-video.py <probe file> <screenshot.png>

Exit status 0 with the screenshot saved, 1 when a step did not show within
its time, 64 for a bad command line."""

import importlib.util
import os
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("video_settings_stage", os.path.join(_here, "open-video-settings.py"))
steps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(steps)

# Frames the huge view paints before the picture counts as live (25 fps).
LIVE_FRAMES = 10


def fail(message):
    print("conference-own-video stage: " + message, file=sys.stderr)
    sys.exit(1)


steps.fail = fail


def huge(snapshot):
    return (steps.window(snapshot, "TConfMainForm") or {}).get("properties", {})


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    path, shot = sys.argv[1], sys.argv[2]
    s = steps.wait_for(path, lambda s: huge(s).get("HugeVideo"), "a video in the huge area")
    device, first = huge(s).get("HugeVideo"), huge(s).get("HugeVideoFrames", 0)
    s = steps.wait_for(path, lambda s: huge(s).get("HugeVideo") == device and
                       huge(s).get("HugeVideoFrames", 0) >= first + LIVE_FRAMES, "the huge view painting frames")
    print("the huge area shows %s, %d frames painted" % (device, huge(s).get("HugeVideoFrames", 0)))
    subprocess.run(["import", "-window", "root", shot], check=True)


if __name__ == "__main__":
    main()
