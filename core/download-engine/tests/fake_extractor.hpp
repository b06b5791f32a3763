// Scripted stand-ins for the extractor: a shell script installed as the active extractor of a
// components folder (with its digest in active.json, as an update would leave it), and helpers to
// see what it was given and whether the processes it started are gone.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>


#include "kestova/download/components.hpp"

namespace kestova::testing {

namespace fs = std::filesystem;

// A new private folder under /tmp whose name starts with `prefix`.
inline fs::path make_temp_folder(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return {};
    return name;
}

inline std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Every script starts like this: "--help" lists only "--no-plugin-dirs" of the newer options; each
// run leaves its arguments, one a line, in "args" beside the script and its scratch folder in $P.
inline const std::string kFakePrologue = R"(#!/bin/sh
here=$(dirname "$0")
if [ "$1" = "--help" ]; then echo "  --ignore-config   --no-plugin-dirs   --no-color"; exit 0; fi
: > "$here/args"
for a in "$@"; do printf '%s\n' "$a" >> "$here/args"; done
P=; prev=
for a in "$@"; do [ "$prev" = "-P" ] && P="$a"; prev="$a"; done
)";

// Installs `body` (after the prologue) as the active extractor under `main`; answers its folder.
// As install_fake_extractor, with the whole script given (no prologue: its own "--help").
inline fs::path install_whole_fake_extractor(const fs::path& main, const std::string& script) {
    const fs::path staged = main / "fake-yt-dlp";
    fs::create_directories(main);
    write_text(staged, script);
    const std::string digest = *download::file_sha256(staged);
    const fs::path dir = main / "yt-dlp" / digest.substr(0, 16);
    fs::create_directories(dir);
    fs::rename(staged, dir / "yt-dlp");
    ::chmod((dir / "yt-dlp").c_str(), 0755);
    write_text(main / "yt-dlp" / "active.json", download::encode_active_extractor({"2099.1.1", digest}));
    return dir;
}

inline fs::path install_fake_extractor(const fs::path& main, const std::string& body) {
    return install_whole_fake_extractor(main, kFakePrologue + body);
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether the process is gone (or a zombie nobody collects yet); waits for that state at most 10 s.
inline bool process_gone(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
        if (stat.empty()) return true;
        const auto close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until `path` holds a line (a script writes a pid there); answers its number.
inline pid_t wait_for_pid_file(const fs::path& path) {
    for (int i = 0; i < 2000; ++i) {
        const std::string text = read_text(path);
        if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

}  // namespace kestova::testing
