#!/usr/bin/env python3
"""Opens every route of the app and fails on any QML warning or error.

Run inside an X display and a session bus (visit_routes.sh provides both). The locations come
from the app itself (the probe's "routes", the route table's own list), so a new route is visited
without being named here. Each location is opened with "go", drawn once ("screenshot", which also
waits until the page is on screen), and every line the app wrote to standard error meanwhile is
checked: a line that names a QML file or comes from the QML engine ("Type ... unavailable",
"non-existent property", ReferenceError, TypeError, "is not a type", ...) fails the run, with the
location it came with.

    visit_routes.py <build dir> [<out dir>] [<language>:<theme> ...]
"""
import json
import os
import re
import select
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

# What the QML engine writes: a location in a QML file, an unknown one, or its own prefix (its
# classes name themselves: "QQmlExpression: Expression ... depends on non-NOTIFYable properties",
# "QQmlComponent: Created graphical object was not placed in the graphics scene").
QML_PROBLEM = re.compile(r"\.qml(:\d+)?|<Unknown File>|^QML |^QQml[A-Za-z]+\b|\b(ReferenceError|TypeError)\b|is not a type|"
                         r"non-existent property|Type \S+ unavailable")


class App:
    """kestova_media with its test probe: commands on standard input, answers on standard output."""

    def __init__(self, program, env, label):
        self.label = label
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.out = b""
        self.err = b""
        for stream in (self.proc.stdout, self.proc.stderr):
            os.set_blocking(stream.fileno(), False)

    def pump(self, timeout):
        ready, _, _ = select.select([self.proc.stdout, self.proc.stderr], [], [], timeout)
        for stream in ready:
            chunk = stream.read()
            if chunk:
                if stream is self.proc.stdout:
                    self.out += chunk
                else:
                    self.err += chunk

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()

    def wait_for(self, text, seconds, start=0):
        """The position just after `text` in the output from `start` on; fails after `seconds`."""
        deadline = time.monotonic() + seconds
        needle = text.encode()
        while True:
            at = self.out.find(needle, start)
            if at >= 0:
                return at + len(needle)
            if time.monotonic() > deadline or self.proc.poll() is not None:
                self.pump(0.2)
                at = self.out.find(needle, start)
                if at >= 0:
                    return at + len(needle)
                raise RuntimeError(f"{self.label}: no \"{text}\" within {seconds} s; last output:\n"
                                   + self.out[-2000:].decode(errors="replace")
                                   + "\nstandard error:\n" + self.err[-3000:].decode(errors="replace"))
            self.pump(0.1)

    def line_after(self, text, seconds, start=0):
        at = self.wait_for(text, seconds, start)
        end = self.wait_for("\n", seconds, at) - 1
        return self.out[at:end].decode()

    def close(self):
        if self.proc.poll() is None:
            self.send("close-window")
            deadline = time.monotonic() + 20
            while self.proc.poll() is None and time.monotonic() < deadline:
                self.pump(0.1)
            if self.proc.poll() is None:
                self.proc.kill()
        self.proc.wait()
        self.pump(0)
        return self.proc.returncode


def qml_problems(text):
    return [line for line in text.splitlines() if QML_PROBLEM.search(line)]


def main():
    build = os.path.realpath(sys.argv[1])
    out_dir = sys.argv[2] if len(sys.argv) > 2 and ":" not in sys.argv[2] else None
    combos = [a for a in sys.argv[2:] if ":" in a] or ["en:dark", "fr:light"]
    if out_dir:
        os.makedirs(out_dir, exist_ok=True)
    program = os.path.join(build, "runner", "kestova_media")
    work = tempfile.mkdtemp(prefix="kv-routes-")
    env = dict(os.environ)
    env.update(XDG_RUNTIME_DIR=os.path.join(work, "run"), HOME=os.path.join(work, "home"),
               APPDATA=os.path.join(work, "data"), USERPROFILE=os.path.join(work, "home"),
               QT_QPA_PLATFORM="xcb", LIBGL_ALWAYS_SOFTWARE="1", KESTOVA_TEST_PROBE="1",
               KESTOVA_BACKTRACE="0", QTWEBENGINE_DISABLE_SANDBOX="1",
               QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update "
                                          "--disable-domain-reliability --disable-sync --no-pings --disable-breakpad")
    env.pop("KESTOVA_CORE_DIR", None)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    os.makedirs(env["HOME"])
    helpers = [subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)]
    subprocess.run(["pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "-n",
                    "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=speakers"],
                   env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []
    try:
        # The shared fixture library (made once per build folder, reused when complete).
        fixtures = os.path.join(build, "tests", "fixture-library")
        subprocess.run([os.path.join(build, "tests", "kv_make_fixture_library"), fixtures], check=True,
                       stdout=subprocess.DEVNULL)
        # A first start makes the database; then the library watches the fixture folders and the
        # welcome is done, so the screens show a library.
        first = App(program, env, "first start")
        first.wait_for("probe: ready", 120)
        first.close()
        database = os.path.join(env["APPDATA"], "org.kestova.media", "kestova.db")
        kinds = {"music": "music", "audiobooks": "focus"}  # the films, series and videos: "video"
        folders = [{"path": os.path.join(fixtures, name), "kind": kinds.get(name.lower(), "video")}
                   for name in sorted(os.listdir(fixtures)) if os.path.isdir(os.path.join(fixtures, name))]
        with sqlite3.connect(database) as db:
            db.execute("insert or replace into settings values('onboardingDone', 'true')")
            db.execute("insert or replace into settings values('libraryFolders', ?)", (json.dumps(folders),))

        for combo in combos:
            language, theme = combo.split(":")
            with sqlite3.connect(database) as db:
                for key, value in (("kv:lang", language), ("kv:theme", theme)):
                    db.execute("insert or replace into playback_state(key, value, updated_at) values(?, ?, 0)",
                               (key, value))
            run_env = dict(env, LANG={"fr": "fr_FR.UTF-8", "mg": "mg_MG.UTF-8"}.get(language, "en_US.UTF-8"),
                           LANGUAGE=language)
            app = App(program, run_env, combo)
            seen_err = 0
            try:
                app.wait_for("probe: ready", 120)
                app.wait_for(f"language={language}", 30)
                start = len(app.out)
                app.send("routes")
                locations = app.line_after("probe: routes ", 10, start).split()
                if len(locations) < 10:
                    raise RuntimeError(f"{combo}: the route table lists only {locations}")
                for n, location in enumerate(locations):
                    start = len(app.out)
                    app.send("go " + location)
                    app.wait_for("probe: route " + location + "\n", 20, start)
                    # The screen's entry (at most 380 ms) is over before it is drawn for the eye;
                    # what is checked does not depend on it.
                    time.sleep(0.45)
                    shot = os.path.join(out_dir or work, f"{language}-{theme}-{n:02d}.png")
                    app.send("screenshot " + shot)
                    app.wait_for("probe: screenshot saved " + shot, 30, start)
                    app.pump(0.05)
                    problems = qml_problems(app.err[seen_err:].decode(errors="replace"))
                    seen_err = len(app.err)
                    failures += [f"{combo} {location}: {p}" for p in problems]
                    if out_dir:
                        print(f"{combo} {n:02d} {location}", flush=True)
                print(f"{combo}: {len(locations)} locations opened", flush=True)
            except RuntimeError as e:
                failures.append(str(e))
            code = app.close()
            failures += [f"{combo} (closing): {p}" for p in qml_problems(app.err[seen_err:].decode(errors="replace"))]
            if code != 0:
                failures.append(f"{combo}: the app ended with {code}")
    finally:
        subprocess.run(["pulseaudio", "--kill"], env=env, check=False, stderr=subprocess.DEVNULL)
        for h in helpers:
            h.send_signal(signal.SIGTERM)
            h.wait()
        subprocess.run(["rm", "-rf", work], check=False)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
