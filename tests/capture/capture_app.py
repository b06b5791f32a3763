#!/usr/bin/env python3
"""The screenshot shortcuts of the real app under X11, pressed through the X server.

Alt+Shift+C saves the screen under the mouse as PNG into the default folder (pixels compared with
the known desktop colour), Alt+C opens the frozen overlay, a zone dragged with the mouse and Enter
copies it (read back with xclip) and saves it, Escape cancels, JPG and WebP go through the core,
the timer waits, and a shortcut changed in the settings page replaces the old one.

    capture_app.py <build dir> [<screenshot dir>]
"""
import json
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "routes"))
from visit_routes import App, qml_problems  # noqa: E402

DESKTOP = (0x33, 0x66, 0x99)


def pixels(path, width, height):
    """The picture's RGB bytes, scaled to width × height, through ffmpeg."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"scale={width}:{height}:flags=neighbor",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return out


def size_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,codec_name", "-of", "json", path], check=True,
                         capture_output=True).stdout
    s = json.loads(out)["streams"][0]
    return s["width"], s["height"], s["codec_name"]


def key(combo):
    subprocess.run(["xdotool", "key", "--clearmodifiers", combo], check=True)


def wm_close(pid):
    """Asks the window manager to close the process's visible windows (_NET_CLOSE_WINDOW on the
    root, as a pager or a title bar's close button does): the app receives WM_DELETE_WINDOW."""
    import ctypes
    import ctypes.util
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                             text=True).stdout.split()
    for w in windows:
        e = Event()
        e.xclient.type = 33  # ClientMessage
        e.xclient.window = int(w)
        e.xclient.message_type = x11.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
        e.xclient.format = 32
        e.xclient.data[1] = 2  # from a pager
        x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, 0x180000, ctypes.byref(e))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return windows


def duration_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True).stdout.strip()
    return float(out) if out else 0.0


def clock_seconds(text):
    """The seconds of the recorder's clock text ("00:00:03"), 0 for anything else."""
    return sum(int(p) * 60 ** i for i, p in enumerate(reversed(text.split(":")))) if text.replace(":", "").isdigit() else 0


def recorded_seconds(database, path):
    """What the recorder reported as recorded for the file at `path`, as the recent list keeps it."""
    with sqlite3.connect(database) as db:
        row = db.execute("select value from settings where key = 'recordings'").fetchone()
    entries = [e for e in json.loads(row[0]) if os.path.basename(e.get("path", "")) == os.path.basename(path)] if row else []
    return entries[0]["seconds"] if entries else None


def wait(pred, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        v = pred()
        if v:
            return v
        time.sleep(0.02)
    raise RuntimeError("timed out: " + what)


class Run:
    def __init__(self, build, shots):
        self.build = build
        self.shots = shots
        self.work = tempfile.mkdtemp(prefix="kv-capture-app-")
        env = dict(os.environ)
        env.update(XDG_RUNTIME_DIR=os.path.join(self.work, "run"), HOME=os.path.join(self.work, "home"),
                   APPDATA=os.path.join(self.work, "data"), USERPROFILE=os.path.join(self.work, "home"),
                   QT_QPA_PLATFORM="xcb", LIBGL_ALWAYS_SOFTWARE="1", KESTOVA_TEST_PROBE="1",
                   KESTOVA_BACKTRACE="0", QTWEBENGINE_DISABLE_SANDBOX="1", KESTOVA_NO_DJ_BACKGROUND="1")
        env.pop("KESTOVA_CORE_DIR", None)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(env["HOME"])
        self.env = env
        self.folder = os.path.join(env["HOME"], "Pictures", "Kestova", "Captures")
        self.database = os.path.join(env["APPDATA"], "org.kestova.media", "kestova.db")
        self.helpers = [subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)]
        time.sleep(1.0)  # openbox paints the root when it starts: the desktop's colour goes on after it
        subprocess.run(["xsetroot", "-solid", "#%02x%02x%02x" % DESKTOP], check=True, env=env)
        subprocess.run(["pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "-n",
                        "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=speakers"],
                       env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = None
        self.failures = []

    def start(self, language="en", capture=None, recorder=None):
        for name, value in (("capture", capture), ("recorder", recorder)):
            if value is not None and os.path.exists(self.database):
                with sqlite3.connect(self.database) as db:
                    db.execute("insert or replace into settings values(?, ?)", (name, json.dumps(value)))
        env = dict(self.env, LANG={"fr": "fr_FR.UTF-8"}.get(language, "en_US.UTF-8"), LANGUAGE=language)
        if os.path.exists(self.database):
            with sqlite3.connect(self.database) as db:
                db.execute("insert or replace into settings values('onboardingDone', 'true')")
                db.execute("insert or replace into playback_state(key, value, updated_at) values('kv:lang', ?, 0)",
                           (language,))
        self.app = App(os.path.join(self.build, "runner", "kestova_media"), env, language)
        self.app.wait_for("probe: ready", 120)
        # The hot keys are registered once the settings are read: a key pressed before reaches nobody.
        wait(lambda: self.hotkeys() >= 1, 60, "the hot keys registered")

    def hotkeys(self):
        return int(self.probe("hotkeys", "hotkeys "))

    def stop(self):
        if self.app:
            code = self.app.close()
            self.failures += [f"QML: {p}" for p in qml_problems(self.app.err.decode(errors="replace"))]
            if code != 0:
                self.failures.append(f"the app ended with {code}")
            self.app = None

    def probe(self, command, answer):
        start = len(self.app.out)
        self.app.send(command)
        return self.app.line_after("probe: " + answer, 20, start)

    def item(self, name, prop):
        return self.probe(f"item {name} {prop}", f"item {name} {prop}=")

    def click(self, name):
        """A person's click on the item: the pointer moves there, rests, presses and releases."""
        at = wait(lambda: (lambda a: a if a and a != "<none>" else None)(self.probe(f"where {name}", f"where {name} ")),
                  10, f"{name} on screen")
        x, y = at.split()
        subprocess.run(["xdotool", "mousemove", x, y, "sleep", "0.3", "mousemove_relative", "1", "0", "sleep", "0.1",
                        "mousemove_relative", "--", "-1", "0", "sleep", "0.2", "mousedown", "1", "sleep", "0.08",
                        "mouseup", "1"], check=True)

    def shot(self, name):
        if not self.shots:
            return
        path = os.path.join(self.shots, name + ".png")
        self.probe("screenshot " + path, "screenshot saved " + path)

    def files(self):
        return sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []

    def new_file(self, before, seconds=10):
        # The core writes JPG and WebP under a temporary ".part" name first.
        return wait(lambda: [f for f in self.files() if f not in before and not f.endswith((".source.png", ".part"))
                             and not f.startswith(".")], seconds, "a new capture file")

    def overlay_shown(self):
        return self.item("captureOverlay", "visible") == "true"

    def close(self):
        self.stop()
        subprocess.run(["pulseaudio", "--kill"], env=self.env, check=False, stderr=subprocess.DEVNULL)
        for h in self.helpers:
            h.send_signal(signal.SIGTERM)
            h.wait()
        subprocess.run(["rm", "-rf", self.work], check=False)


class SkipTo(Exception):
    pass


def check(run, cond, what):
    if not cond:
        run.failures.append(what)
        print("FAIL", what, flush=True)
    else:
        print("ok  ", what, flush=True)


def main():
    build = os.path.realpath(sys.argv[1])
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    if shots:
        os.makedirs(shots, exist_ok=True)
    run = Run(build, shots)
    only = os.environ.get("KV_CAPTURE_ONLY")  # "recorder": that part alone (while working on it)
    try:
        run.start()
        if only == "recorder":
            run.stop()
            raise SkipTo()
        # Full screen: the screen under the mouse, saved as PNG into the default folder.
        subprocess.run(["xdotool", "mousemove", "20", "20"], check=True)
        key("alt+shift+c")
        saved = run.new_file([])
        path = os.path.join(run.folder, saved[0])
        w, h, codec = size_of(path)
        check(run, (w, h, codec) == (1920, 1080, "png"), f"full screen saved as a 1920×1080 PNG ({w}×{h} {codec})")
        px = pixels(path, 1920, 1080)
        at = (40 * 1920 + 40) * 3
        check(run, tuple(px[at:at + 3]) == DESKTOP, f"the desktop's colour at (40, 40): {tuple(px[at:at + 3])}")
        check(run, saved[0].startswith("Capture ") and saved[0].endswith(".png"), "named Capture <date>.png")
        time.sleep(0.3)
        run.shot("en-notice-saved")

        # Area: Alt+C opens the frozen overlay; a dragged zone and Enter copy and save it.
        key("alt+c")
        wait(run.overlay_shown, 10, "the overlay")
        run.shot("en-overlay-empty")
        subprocess.run(["xdotool", "mousemove", "100", "100", "mousedown", "1", "mousemove", "150", "140",
                        "mousemove", "400", "300", "mouseup", "1"], check=True)
        wait(lambda: run.item("captureBar", "visible") == "true", 10, "the action bar")
        check(run, run.item("captureSize", "visible") == "true", "the size label shows")
        time.sleep(0.2)
        run.shot("en-overlay-zone")
        before = run.files()
        key("Return")
        added = run.new_file(before)
        zone = os.path.join(run.folder, added[0])
        w, h, _ = size_of(zone)
        check(run, (w, h) == (300, 200), f"the zone saved as 300×200 ({w}×{h})")
        clip = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], capture_output=True)
        with open(os.path.join(run.work, "clip.png"), "wb") as f:
            f.write(clip.stdout)
        cw, ch, _ = size_of(os.path.join(run.work, "clip.png")) if clip.stdout else (0, 0, "")
        check(run, (cw, ch) == (300, 200), f"the clipboard holds the 300×200 zone ({cw}×{ch})")
        wait(lambda: not run.overlay_shown(), 10, "the overlay to close")

        # Escape cancels without a file.
        before = run.files()
        key("alt+c")
        wait(run.overlay_shown, 10, "the overlay again")
        key("Escape")
        wait(lambda: not run.overlay_shown(), 10, "the overlay to close on Escape")
        time.sleep(0.5)
        check(run, run.files() == before, "Escape saves nothing")

        # The settings page: recording a new full-screen shortcut releases the old one.
        run.probe("go /settings/capture", "route /settings/capture")
        time.sleep(0.6)
        run.shot("en-settings")
        answered = run.hotkeys()
        run.probe("tap captureChange1", "tap captureChange1 done")
        # While a shortcut is being recorded the hot keys are released (one registration), and
        # registered again with the new one when it ends (another).
        wait(lambda: run.hotkeys() >= answered + 1, 20, "the hot keys released")
        run.shot("en-settings-recording")
        key("ctrl+alt+s")
        wait(lambda: run.item("captureChange1", "text") == "Change", 10, "the recording to end")
        wait(lambda: run.hotkeys() >= answered + 2, 20, "the new shortcut registered")
        before = run.files()
        key("alt+shift+c")
        time.sleep(1.5)
        check(run, run.files() == before, "the old full-screen shortcut does nothing")
        key("ctrl+alt+s")
        run.new_file(before)
        check(run, True, "the new full-screen shortcut saves")
        run.stop()

        # JPG, then WebP, through the core; the timer of 3 s.
        for fmt, codec_name in (("jpg", "mjpeg"), ("webp", "webp")):
            run.start(capture={"format": fmt})
            before = run.files()
            key("alt+shift+c")
            added = run.new_file(before, 20)
            check(run, added[0].endswith("." + fmt) and size_of(os.path.join(run.folder, added[0]))[2] == codec_name,
                  f"{fmt} saved through the core ({added[0]})")
            check(run, not [f for f in run.files() if f.endswith(".source.png")], f"no source left after {fmt}")
            run.stop()
        run.start(capture={"delay": 3})
        before = run.files()
        t0 = time.monotonic()
        key("alt+shift+c")
        run.new_file(before, 20)
        elapsed = time.monotonic() - t0
        check(run, elapsed >= 3.0, f"the timer waited 3 s ({elapsed:.2f} s)")
        run.stop()

    except SkipTo:
        pass
    except RuntimeError as e:
        run.failures.append(str(e))
        print("FAIL", e, flush=True)
        run.close()
        return 1
    try:
        # A recording from Alt+R: the window becomes the bar at the top of the screen, pauses,
        # resumes and stops; the file is in the recent list.
        run.start(recorder={"countdown": False, "systemAudio": False, "mic": False, "format": "mp4"})
        key("alt+r")
        wait(lambda: run.item("recorderBar", "visible") == "true", 20, "the recorder bar")
        seen = []
        try:
            wait(lambda: seen.append(run.probe("window", "window ")) or seen[-1].split()[:4] == ["760", "14", "400", "48"],
                 10, "the bar at 760, 14, 400 × 48")
        except RuntimeError as e:
            raise RuntimeError(f"{e}: the window is at {seen[-1] if seen else '?'}")
        check(run, True, "Alt+R: the window is the 400 × 48 bar at the top of the screen")
        wait(lambda: run.item("recorderLabel", "text") == "REC", 20, "REC")
        time.sleep(1.5)
        run.shot("en-bar-recording")
        run.probe("tap recorderPause", "tap recorderPause done")
        wait(lambda: run.item("recorderLabel", "text") == "PAUSE", 10, "PAUSE")
        run.shot("en-bar-paused")
        run.probe("tap recorderResume", "tap recorderResume done")
        wait(lambda: run.item("recorderLabel", "text") == "REC", 10, "REC again")
        time.sleep(1.5)
        key("alt+r")
        wait(lambda: run.item("recorderBar", "visible") != "true", 60, "the bar to go")
        videos = os.path.join(run.env["HOME"], "Videos", "Kestova")
        made = wait(lambda: [f for f in os.listdir(videos) if f.endswith(".mp4")] if os.path.isdir(videos) else [], 10,
                    "the recording")
        check(run, made[0].startswith("Recording ") and size_of(os.path.join(videos, made[0]))[:2] == (1920, 1080),
              f"the screen recorded into {made[0]}")
        window = run.probe("window", "window ").split()
        check(run, window[2:4] != ["400", "48"], f"the window is given back ({' '.join(window)})")
        run.probe("go /get/recorder", "route /get/recorder")
        time.sleep(0.8)
        check(run, run.item("recentRow0", "visible") == "true", "the recording is in the recent list")
        run.shot("en-recorder")
        # The page's Record pressed with a real pointer: the clock moves; the window closed from the
        # window manager during the recording saves it under its final name before the app ends,
        # and the next start lists it.
        run.click("recorderLaunch")
        wait(lambda: run.item("recorderLabel", "text") == "REC", 20, "REC after a click on Record")
        clock = run.item("recorderClock", "text")
        wait(lambda: run.item("recorderClock", "text") not in (clock, "00:00", "00:00:00"), 8, f"the clock to move from {clock}")
        time.sleep(2.2)
        moved = run.item("recorderClock", "text")
        check(run, moved not in (clock, "00:00", "00:00:00"), f"the clock moves while recording ({clock} → {moved})")
        run.shot("en-bar-clock")
        before = [f for f in os.listdir(videos) if f.endswith(".mp4")]
        closed = wm_close(run.app.proc.pid)
        try:
            run.app.proc.wait(20)
        except subprocess.TimeoutExpired:
            pass
        check(run, run.app.proc.poll() is not None, f"the app ends when the window manager closes it ({len(closed)} windows)")
        saved = [f for f in os.listdir(videos) if f.endswith(".mp4") and f not in before]
        # The file lasts what the recorder counted, and the count at the close is no less than the
        # clock read before it: the close keeps the recording's end.
        lasts = duration_of(os.path.join(videos, saved[0])) if len(saved) == 1 else 0.0
        counted = recorded_seconds(run.database, os.path.join(videos, saved[0])) if len(saved) == 1 else None
        check(run, counted is not None and counted >= clock_seconds(moved) and abs(lasts - counted) < 0.3,
              f"the recording is saved under its final name at the close ({saved}: {lasts:.2f} s, "
              f"the recorder counted {counted} s, the clock read {moved})")
        check(run, not [f for f in os.listdir(videos) if f.startswith(".kestova-rec-")], "no recording folder is left")
        run.stop()
        # A recording folder as a crash leaves it: the next start saves what it holds and says so.
        crashed = os.path.join(videos, ".kestova-rec-1766000000000-Ab12Cd")
        os.makedirs(crashed)
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=2:rate=30:size=320x240",
                        "-c:v", "libx264", "-f", "matroska", os.path.join(crashed, "part-000.mkv")], check=True)
        with open(os.path.join(crashed, "recording.txt"), "w") as f:
            f.write("mp4 30\n")
        before = [f for f in os.listdir(videos) if f.endswith(".mp4")]
        run.start(recorder={"countdown": False, "systemAudio": False, "mic": False, "format": "mp4"})
        recovered = wait(lambda: [f for f in os.listdir(videos) if f.endswith(".mp4") and f not in before], 60,
                         "the crashed recording saved at the start")
        check(run, abs(duration_of(os.path.join(videos, recovered[0])) - 2.0) < 0.3 and not os.path.exists(crashed),
              f"the folder a crash left is saved as {recovered[0]} and removed")
        told = []
        wait(lambda: told.append(run.item("toastMessage", "text")) or told[-1].startswith("A recording cut short"), 20,
             "the notice of the saved recording")
        check(run, True, f"the start says so: {told[-1]}")
        run.shot("en-recovered")
        run.probe("go /get/recorder", "route /get/recorder")
        wait(lambda: run.item("recentRow2", "visible") == "true", 10, "the closed and the recovered recordings in the recent list")
        # Record and the bar's Stop, both pressed with a real pointer: the recording ends and is saved.
        made = [f for f in os.listdir(videos) if f.endswith(".mp4")]
        run.click("recorderLaunch")
        wait(lambda: run.item("recorderLabel", "text") == "REC", 20, "REC after a click on Record")
        # Two seconds recorded, as the clock counts them (a loaded machine starts FFmpeg late).
        wait(lambda: clock_seconds(run.item("recorderClock", "text")) >= 2, 30, "two seconds on the clock")
        run.click("recorderStop")
        wait(lambda: run.item("recorderBar", "visible") != "true", 60, "the bar to go after a click on its Stop")
        stopped = wait(lambda: [f for f in os.listdir(videos) if f.endswith(".mp4") and f not in made], 10,
                       "the recording stopped from the bar")
        lasts = duration_of(os.path.join(videos, stopped[0]))
        check(run, lasts > 1.0, f"a click on the bar's Stop saves it ({stopped[0]}, {lasts:.2f} s)")
        made = [f for f in os.listdir(videos) if f.endswith(".mp4")]

        # A zone drawn from the page's "Draw the area" and filmed with the overlay's Record button.
        run.probe("tap recorderDrawArea", "tap recorderDrawArea done")
        wait(run.overlay_shown, 10, "the overlay for the zone")
        subprocess.run(["xdotool", "mousemove", "200", "200", "mousedown", "1", "mousemove", "250", "250",
                        "mousemove", "840", "680", "mouseup", "1"], check=True)
        wait(lambda: run.item("captureRecord", "visible") == "true", 10, "the Record button")
        run.shot("en-overlay-record")
        run.probe("tap captureRecord", "tap captureRecord done")
        wait(lambda: run.item("recorderBar", "visible") == "true", 20, "the bar for the zone")
        time.sleep(2.0)
        # The bar's Stop pressed with a real pointer ends the recording.
        run.click("recorderStop")
        wait(lambda: run.item("recorderBar", "visible") != "true", 60, "the bar to go after a click on Stop")
        zone = wait(lambda: [f for f in os.listdir(videos) if f.endswith(".mp4") and f not in made], 10, "the zone's recording")
        w, h, _ = size_of(os.path.join(videos, zone[0]))
        check(run, (w, h) == (640, 480), f"the zone recorded as 640 × 480 ({w}×{h})")
        time.sleep(0.6)
        run.shot("en-recorder-notice")
        # The recent list's actions: Play opens the watch screen, Remove takes a row out.
        run.probe("go /get/recorder", "route /get/recorder")
        wait(lambda: run.item("recentRow4", "visible") == "true", 10, "five recent recordings")
        run.probe("tap recentPlay", "tap recentPlay done")
        wait(lambda: run.probe("route", "route ") == "/listen/cinema/watch", 20, "the watch screen")
        check(run, True, "Play opens the watch screen")
        run.probe("go /get/recorder", "route /get/recorder")
        time.sleep(0.6)
        run.probe("tap recentRemove", "tap recentRemove done")
        wait(lambda: run.item("recentRow4", "visible") == "<none>", 10, "four rows left")
        check(run, len([f for f in os.listdir(videos) if f.endswith(".mp4")]) == 5, "Remove keeps the file on disk")
        # The rail's tools set the converter's tool; a recording's Convert hands its file over in
        # plain conversion: the general entry is selected again and counts the queued job.
        run.probe("tap railCut", "tap railCut done")
        wait(lambda: run.probe("route", "route ") == "/get/convert", 10, "the converter from the rail")
        wait(lambda: run.item("railCut", "selected") == "true", 10, "the Cut entry selected")
        check(run, run.item("railConvert", "selected") == "false", "only the tool's entry is selected")
        run.probe("go /get/recorder", "route /get/recorder")
        wait(lambda: run.item("recentRow0", "visible") == "true", 10, "the recent list again")
        run.probe("tap recentConvert", "tap recentConvert done")
        wait(lambda: run.probe("route", "route ") == "/get/convert", 10, "the converter after Convert")
        wait(lambda: run.item("railConvert", "selected") == "true", 10, "plain conversion after Convert")
        wait(lambda: run.item("jobList", "count") == "1", 20, "the recording in the converter's queue")
        wait(lambda: run.item("railBadge", "text") == "1", 10, "the Convert entry's badge")
        run.shot("en-convert-handover")
        run.probe("go /get/screenshot", "route /get/screenshot")
        time.sleep(0.8)
        run.shot("en-screenshot-tool")
        run.stop()

        # French: the overlay and the settings page.
        if shots:
            run.start(language="fr", capture={})
            key("alt+c")
            wait(run.overlay_shown, 10, "the overlay (fr)")
            subprocess.run(["xdotool", "mousemove", "600", "300", "mousedown", "1", "mousemove", "650", "350",
                            "mousemove", "1100", "700", "mouseup", "1"], check=True)
            time.sleep(0.4)
            run.shot("fr-overlay-zone")
            key("Escape")
            wait(lambda: not run.overlay_shown(), 10, "the overlay to close (fr)")
            run.probe("go /settings/capture", "route /settings/capture")
            time.sleep(0.6)
            run.shot("fr-settings")
            key("alt+shift+c")
            time.sleep(1.0)
            run.shot("fr-notice-saved")
            run.probe("go /get/recorder", "route /get/recorder")
            time.sleep(0.8)
            run.shot("fr-recorder")
            run.probe("go /get/screenshot", "route /get/screenshot")
            time.sleep(0.8)
            run.shot("fr-screenshot-tool")
            run.stop()
    except RuntimeError as e:
        run.failures.append(str(e))
        print("FAIL", e, flush=True)
    finally:
        run.close()
    for f in run.failures:
        print("FAIL", f)
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
