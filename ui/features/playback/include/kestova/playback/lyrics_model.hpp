// The lyrics of a track and the two parsers that build them, plus the reader of an LRC file that
// lies beside a local media file.
//
// - parseLrc reads time-stamped LRC text: "[mm:ss.xx]" stamps (several may lead one line, directly
//   one after the other), "[offset:+n]" tags that shift the lines after them (a positive offset
//   makes them start earlier). Metadata tags, untimed lines and stamped blank lines give nothing.
//   An offset is clamped to ±24 h before it is added, so the sum never overflows; an offset number
//   that does not fit a signed 64-bit integer fails the parse with LrcOffsetError. Of the stamps
//   leading one line only the first kLrcStampsPerLine count, and the first kLrcLineLimit stamped
//   lines of the text (in text order) are kept: the lines of one text line share one copy of
//   its words, so what a parse holds stays in proportion to the text.
// - parsePlainLyrics reads untimed text: leading blank lines vanish, runs of blank lines become one
//   paragraph break, trailing ones go; fewer than two non-empty lines give nothing.
// - Lyrics::indexAt is a halving search that allocates nothing: it runs once per frame while synced
//   lyrics play.
// - loadSidecarLyrics tries <base>.lrc, <base>.LRC and <base>.Lrc beside the media file, in that
//   order; the first that exists decides. A file over 512 KiB, a file-system error or a file
//   without time stamps gives nothing; an LrcOffsetError is passed on.
//
// Lyrics values are immutable and shared (LyricsRef); they are compared by identity.
// UI thread only (no state is kept; the patterns are compiled once).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestova::playback {

using std::chrono::milliseconds;

// Files larger than this are never read as lyrics (sidecars, imports, cache files).
inline constexpr qint64 kLyricsFileLimit = 524288;
// Time stamps kept of the ones that lead one LRC line; lines kept of one LRC text.
inline constexpr std::size_t kLrcStampsPerLine = 100;
inline constexpr std::size_t kLrcLineLimit = 10000;

struct LyricLine {
    milliseconds start{0};  // never negative; zero for plain lyrics
    QString text;           // trimmed; empty only in plain lyrics, where it marks a paragraph break
};

class Lyrics {
public:
    std::vector<LyricLine> lines;  // never empty; sorted by start for synced lyrics
    std::optional<QString> source;  // the label shown under the lyrics
    bool synced = false;
    bool kept = false;  // read back from the lyrics cache

    // The last line whose start is at or before `position`, or -1 before the first line. Of lines
    // with the same start the last one is current.
    int indexAt(milliseconds position) const noexcept;
};
using LyricsRef = std::shared_ptr<const Lyrics>;

// An LRC offset number beyond 64 bits.
class LrcOffsetError : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// Synced lyrics, or none when no line carries a time stamp and text. Throws LrcOffsetError.
LyricsRef parseLrc(const QString& text, std::optional<QString> source = std::nullopt);
// Plain lyrics, or none below two non-empty lines.
LyricsRef parsePlainLyrics(const QString& text, std::optional<QString> source = std::nullopt);

// The bytes of a file of at most kLyricsFileLimit bytes; none when it is missing, unreadable or
// larger.
std::optional<QByteArray> read_bounded_file(const QString& path);
// The text of a lyrics file: none when it is missing, unreadable or over kLyricsFileLimit;
// malformed UTF-8 becomes U+FFFD and one leading byte-order mark is dropped.
std::optional<QString> read_lyrics_file(const QString& path);

// The sidecar candidates of a media file path, in the order they are tried.
std::vector<QString> sidecar_candidates(const QString& mediaPath);
// The lyrics of the sidecar of a media file (a local path), or none.
QCoro::Task<LyricsRef> loadSidecarLyrics(QString mediaPath);

}  // namespace kestova::playback
