// Decoding one track for the DJ analysis with the converter (FFmpeg): finding the program, the
// one run that decodes the first audio stream to four 8000 Hz band signals and measures its
// EBU R128 loudness with true peak, the band envelopes read from its output, and the loudness
// read from its log.
//
// The converter runs as a child process without a shell, in a process group of its own, killed
// when the thread that started it ends (parent-death signal), and on every way out of djDecode.
// Its input is given as an absolute "file:" address and only the file protocol is allowed, so a
// library file whose content is a playlist cannot make it open anything else.
//
// Threads: djDecode blocks its thread for the whole run (the analysis worker's thread); the rest
// is pure or plain file-system work, any thread. Failures: djDecode throws DjFormatError with one
// of "Analyse annulée", "Analyse trop longue", "Fichier non décodable", "Audio vide".
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestova/dj/dj_analysis.hpp"

namespace kestova::dj {

// The converter's file name on this platform ("ffmpeg"; "ffmpeg.exe" on Windows).
std::string_view djDecoderFileName();

// Whether a found converter may run: `inToolsFolder` tells the tools folder beside the program
// from the components folder where installations go.
using DjDecoderCheck = std::function<bool(const std::filesystem::path& program, bool inToolsFolder)>;

// The converter under <tools>/ffmpeg, else under <components>/ffmpeg: every regular file (not a
// link) named exactly djDecoderFileName() found without following links, executable on this
// platform, that `check` accepts (none: all); of several, the one whose path sorts last, versions
// compared as numbers ("10.0" after "9.0") and plain text only breaking ties. A folder that is
// missing is passed over; an error while listing one throws std::filesystem::filesystem_error.
std::optional<std::filesystem::path> findDjDecoder(const std::filesystem::path& toolsDir,
                                                   const std::optional<std::filesystem::path>& componentsDir = {},
                                                   const DjDecoderCheck& check = {});

// Natural order: digit runs compare by value, everything else by code unit; -1, 0 or 1.
int naturalCompare(std::string_view a, std::string_view b);

// From the converter's log: the integrated loudness (LUFS) and the true peak (dBFS) of its last
// summary (the whole log when it has none); each none when not found.
std::pair<std::optional<double>, std::optional<double>> parseLoudness(std::string_view log);

// The value the converter's loudness meter takes to keep its per-frame log out of the log:
// "quiet" where it knows that level, else "verbose" (below the "info" level the run logs at).
// Asked of each converter once per process (its help for the filter); any thread. The question
// keeps to the run's bounds: killed at `deadline` or once `cancelled` answers true (asked every
// `tick`), it throws DjFormatError "Analyse trop longue" or "Analyse annulée" and is asked again
// next time.
std::string ebur128FrameLog(const std::string& decoder, const std::function<bool()>& cancelled = {},
                            std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
                            std::chrono::milliseconds tick = std::chrono::milliseconds(100));
// The filter graph of the run with that value.
std::string djFilterGraph(std::string_view frameLog);
// The converter's arguments (without the program) for a file.
std::vector<std::string> djDecoderArguments(const std::string& path, std::string_view frameLog);

// Turns the converter's output (interleaved groups of four signed 16-bit little-endian samples)
// into the four envelopes, one RMS value per 80 groups; chunks may split a group anywhere.
class DjBandReader {
public:
    void feed(const std::uint8_t* data, std::size_t size);
    // The envelopes of the complete 80-group blocks so far.
    const DjBands& bands() const noexcept { return bands_; }
    DjBands take() { return std::move(bands_); }

private:
    std::uint8_t carry_[8]{};
    std::size_t carried_ = 0;
    double sums_[4]{};
    std::size_t groups_ = 0;
    DjBands bands_;
    void group(const std::uint8_t* g);
};

struct DjDecodeLimits {
    std::chrono::milliseconds timeout{180000};  // the run is killed after this
    std::chrono::milliseconds tick{100};        // how often `cancelled` is asked while waiting
};

// Decodes and analyses one file. `cancelled` is asked before each output chunk and every tick.
DjAnalysisResult djDecode(const std::string& decoder, const std::string& path, const std::function<bool()>& cancelled,
                          const DjDecodeLimits& limits = {});

}  // namespace kestova::dj
