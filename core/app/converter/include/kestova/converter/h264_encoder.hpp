// The H.264 encoder of this machine, chosen once per process.
//
// Conversions and recordings encode H.264 with the first hardware encoder that works here, tried on
// a 0.2 s black test clip into FFmpeg's null muxer, else with the platform's software encoder. The
// candidates and the software encoder of each platform stand in one table (`h264_platform`): on
// Windows "h264_nvenc", "h264_qsv", "h264_mf" then "libopenh264"; on Linux "h264_nvenc",
// "h264_qsv" then "libx264" (Debian's FFmpeg has no libopenh264, and "h264_mf" is Windows-only).
//
// Each trial has a time limit (15 s): a trial that hangs (a driver that never answers) is killed
// and the next candidate is tried, so the first conversion never waits for ever.
//
// Threads: `h264_encoder` may be called from any thread; concurrent first calls run the detection
// once and the others wait for it. The answer is never changed afterwards.
//
// Failure: none is reported. A candidate that cannot start, exits non-zero or passes its limit is
// skipped; a missing or broken FFmpeg yields the software encoder.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::converter {

struct H264Platform {
    std::vector<std::string_view> candidates;  // hardware encoders, in the order they are tried
    std::string_view software;                 // the fallback, also the encoder of every 3gp line
    std::string_view baseline_profile;         // the software encoder's name of the constrained baseline profile
};

// This platform's row of the table.
const H264Platform& h264_platform();

inline constexpr std::chrono::seconds kEncoderTrialLimit{15};

// The trial's arguments for one candidate.
std::vector<std::string> encoder_trial_arguments(std::string_view candidate);

// Tries the candidates of `platform` in order with `ffmpeg`, each for at most `limit`.
std::string detect_h264_encoder(const std::filesystem::path& ffmpeg, const H264Platform& platform,
                                std::chrono::milliseconds limit = kEncoderTrialLimit);

// The process's encoder: the first call detects it with `ffmpeg`, later calls answer the stored
// name and ignore their argument.
std::string h264_encoder(const std::filesystem::path& ffmpeg);

}  // namespace kestova::converter
