// Media files made by ffmpeg for the tests, and a way to run the tools without a shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestova::library::testing {

struct Run {
    int status{-1};  // exit status, -1 when the program could not run or was killed
    std::string out;
};

// Runs the program found on PATH with `args` (no shell), standard output captured.
Run run(const std::string& program, const std::vector<std::string>& args);

// A fixture, made by ffmpeg on first use in a folder removed at exit. Names (all 1 s long):
// mp3_320.mp3, flac_24_96.flac, pcm.wav, aac.m4a, vorbis.ogg, opus.opus, pcm.aiff,
// cover.mp3 (with a front-cover JPEG), tagged.mp3 and tagged.flac (written by ffmpeg with
// title, date, track "7/9" and a tempo; the MP3 also has an ID3v1 tag), video.mkv (320×240),
// hd.mp4 (1920×1080), small.mp4 (200×100), not_audio.mp3 (text).
std::filesystem::path fixture(const std::string& name);

// A fresh private folder for one test, removed by the caller's TempDir.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Copies a fixture into this folder (under `name`, or its own name).
    std::filesystem::path copy(const std::string& fixture, const std::string& name = "") const;

private:
    std::filesystem::path path_;
};

// ffprobe's report of `file` (format and streams), parsed.
nlohmann::json probe_json(const std::filesystem::path& file);

// A tag as ffprobe sees it: the format's tags, then each stream's, key compared without case.
std::optional<std::string> probed_tag(const nlohmann::json& report, const std::string& key);

std::string file_bytes(const std::filesystem::path& file);

}  // namespace kestova::library::testing
