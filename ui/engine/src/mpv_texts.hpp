// The texts that the library player engine writes into libmpv properties and per-file options.
// Pure functions, so that their forms are tested without a player.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace kestova::engine::mpv_texts {

// Seconds with three decimals in fixed notation: -250 ms is "-0.250".
QString seconds3(std::chrono::microseconds d);

// The six-band equalizer chain, or none when the gains are absent, not six, or all zero.
std::optional<QString> equalizer_chain(const std::optional<std::vector<double>>& gains);

// The "af" value: "lavfi=[" + the equalizer chain and the voice-boost chain joined by "," + "]",
// or the empty text when there is neither.
QString audio_filters(const std::optional<QString>& equalizerChain, bool voiceBoost);

// The "slang" value for a subtitle language code (the empty text for none).
QString subtitle_languages(const std::optional<QString>& code);

// Whether the engine opens this address at all: the schemes file, http and https only.
bool scheme_allowed(const QUrl& address);
bool is_remote(const QUrl& address);  // http or https

// The value of the per-file option "http-header-fields": one "Name: value" entry per header. mpv
// splits the option's text at commas, so a comma inside a value is escaped with a backslash.
// None when a header is refused (see header_acceptable) or a value ends with a backslash (it would
// escape the separator that follows it).
std::optional<QString> header_fields(const std::map<QString, QString>& headers);

// What the player's failure to play an item reads as: a sentence with the words the playback error
// views sort by (not found, permission denied, unsupported, ...), never the player's own terms.
// `file` tells what a local item's file looks like now; a missing or unreadable file decides.
enum class FileState { notLocal, present, missing, unreadable };
QString failure_text(int playerError, FileState file);
// The state of the file behind a local address (notLocal for any other).
FileState file_state(const QUrl& address);

}  // namespace kestova::engine::mpv_texts
