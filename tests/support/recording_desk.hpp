// A desktop for recordings, for a whole test or benchmark program: a private Xvfb display of
// 1280x720, a PulseAudio daemon on a null sink "speakers" in a runtime folder of its own into which
// its own sine module plays 440 Hz for as long as it runs, and a white 200x150 window titled
// "Kestova test window". DISPLAY, XDG_RUNTIME_DIR and PULSE_SERVER are set for the program;
// everything it started ends with it. `missing` names a program or tool that is not installed (no
// desk can be made here); `problem` says why a desk that could be made is not there, which is a
// failure, never a reason to skip.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>
#include <xcb/xcb.h>

#include "kestova/platform/process.hpp"
#include "kestova/platform/window_lookup.hpp"

namespace kestova::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Job;

// The display, the sound server with its sine, and a titled window, for the whole program.
struct Desk {
    fs::path root;
    std::optional<Job> xvfb, pulse;
    xcb_connection_t* x = nullptr;
    std::string missing;
    std::string problem;

    explicit Desk(const fs::path& ffmpeg) {
        for (const char* p : {"/usr/bin/Xvfb", "/usr/bin/pulseaudio", "/usr/bin/pactl"})
            if (!fs::exists(p)) missing = std::string(p) + " is not installed";
        if (ffmpeg.empty()) missing = "no shipped ffmpeg";
        if (!missing.empty()) return;
        std::string tmpl = (fs::temp_directory_path() / "kv-recorder-desk-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            problem = "no temporary folder";
            return;
        }
        root = tmpl;
        // Display: Xvfb tells its number on the descriptor it is given.
        platform::ProcessSpec xs{"/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"},
                                 platform::Stdio::null, platform::Stdio::pipe, platform::Stdio::null, false};
        auto xj = platform::spawn_in_kill_job(xs);
        if (!xj) { problem = xj.error().message(); return; }
        std::string number;
        char c;
        while (::read(xj->stdout_fd(), &c, 1) == 1 && c != '\n') number += c;
        xvfb.emplace(std::move(*xj));
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        // Sound: a daemon of our own on a null sink, in a runtime folder of our own.
        const fs::path runtime = root / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("PULSE_SERVER", ("unix:" + (runtime / "pulse" / "native").string()).c_str(), 1);
        platform::ProcessSpec ps{"/usr/bin/pulseaudio",
                                 {"--daemonize=no", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
                                  "--load=module-null-sink sink_name=speakers", "--load=module-always-sink",
                                  "--load=module-sine sink=speakers frequency=440"},
                                 platform::Stdio::null, platform::Stdio::null, platform::Stdio::null, false};
        auto pj = platform::spawn_in_kill_job(ps);
        if (!pj) { problem = pj.error().message(); return; }
        pulse.emplace(std::move(*pj));
        // The daemon is ready once it answers; the sine plays from its start.
        bool answered = false;
        for (int i = 0; i < 3000 && !answered; ++i) {
            if (fs::exists(runtime / "pulse" / "native")) {
                platform::ProcessSpec info{"/usr/bin/pactl", {"list", "short", "sink-inputs"}, platform::Stdio::null,
                                           platform::Stdio::pipe, platform::Stdio::null, false};
                auto listed = platform::run_to_completion(info, 1 << 16, platform::Deadline::after(30s), 5s);
                answered = listed && listed->status.success() && !listed->outputs.stdout_bytes.empty();
            }
            if (!answered) std::this_thread::sleep_for(10ms);
        }
        if (!answered) { problem = "the sound server did not start its sine"; return; }
        // A titled window.
        x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) { problem = "no X connection"; return; }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        const xcb_window_t w = xcb_generate_id(x);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const std::string title = "Kestova test window";
        auto intern = [&](const char* name) {
            auto* r = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
            const xcb_atom_t a = r->atom;
            std::free(r);
            return a;
        };
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, intern("_NET_WM_NAME"), intern("UTF8_STRING"), 8,
                            static_cast<uint32_t>(title.size()), title.data());
        xcb_map_window(x, w);
        xcb_flush(x);
        for (int i = 0; i < 200 && !platform::find_window_by_title(title); ++i) std::this_thread::sleep_for(10ms);
    }
    ~Desk() {
        if (x) xcb_disconnect(x);
        pulse.reset();
        xvfb.reset();
        if (!root.empty()) fs::remove_all(root);
    }
};


}  // namespace kestova::testing
