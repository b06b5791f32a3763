#!/usr/bin/env python3
"""Times the screenshot shortcuts of the real app (run by capture_shortcuts.sh).

Full screen: from `xdotool key alt+shift+c` returning to the saved PNG appearing complete in the
default folder (polled every millisecond: the file is written whole under its final name and
flushed, so a readable PNG end marker means saved). Overlay: from `xdotool key alt+c` to the
window covering the whole screen with the overlay item shown (the app's probe answers it).
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "tests", "capture"))
from capture_app import Run, key, wait  # noqa: E402


def main():
    build = os.path.realpath(sys.argv[1])
    presses = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    run = Run(build, None)
    full, overlay = [], []
    try:
        run.start(capture={"copy": True, "preview": True})
        subprocess.run(["xdotool", "mousemove", "20", "20"], check=True)
        for i in range(presses):
            before = set(run.files())
            t0 = time.monotonic()
            key("alt+shift+c")
            while True:
                new = [f for f in run.files() if f not in before and f.endswith(".png")]
                if new:
                    with open(os.path.join(run.folder, new[0]), "rb") as f:
                        if f.read()[-8:-4] == b"IEND":
                            break
                if time.monotonic() - t0 > 10:
                    raise RuntimeError("no capture saved")
                time.sleep(0.001)
            ms = (time.monotonic() - t0) * 1000
            full.append(ms)
            print(f"full screen {i}: {ms:.0f} ms", flush=True)
            time.sleep(0.5)
        for i in range(presses):
            t0 = time.monotonic()
            key("alt+c")
            while run.item("captureOverlay", "visible") != "true":
                if time.monotonic() - t0 > 10:
                    raise RuntimeError("no overlay")
            ms = (time.monotonic() - t0) * 1000
            overlay.append(ms)
            print(f"overlay {i}: {ms:.0f} ms", flush=True)
            key("Escape")
            wait(lambda: run.item("captureOverlay", "visible") != "true", 10, "the overlay to close")
            time.sleep(0.5)
        print(f"full screen to saved PNG: median {statistics.median(full):.0f} ms, max {max(full):.0f} ms "
              f"({presses} presses, 1920x1080)")
        print(f"area shortcut to overlay: median {statistics.median(overlay):.0f} ms, max {max(overlay):.0f} ms")
    finally:
        run.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
