// Names of the files inside a torrent: turning one raw path component into text, and judging
// one component of text against the Windows naming rules.
//
// A torrent stores each component of a file's path as raw bytes. Every component is decoded on
// its own (a byte-order mark chooses UTF-8 or UTF-16, otherwise the torrent's encoding applies)
// and then checked on its own; callers never join components before the check.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestova/torrent/name_encoding.hpp"

namespace kestova::torrent {

inline constexpr std::string_view kReasonDotName = "an empty, `.` or `..` name";
inline constexpr std::string_view kReasonSeparator = "a separator or control character in a name";
inline constexpr std::string_view kReasonForbidden = "a character Windows doesn't allow in a name";
inline constexpr std::string_view kReasonTrailing = "a name ending with a dot or a space";
inline constexpr std::string_view kReasonDevice = "a Windows device name (CON, NUL, COM1\u2026)";

// Nothing when `component` (UTF-8 text, one path component) is acceptable as a file or folder
// name on Windows, else the reason (one of the texts above). The first rule that matches wins:
// empty/dot names, separators and control characters, characters Windows refuses, a trailing
// dot or space, device names.
std::optional<std::string_view> check_entry_name(std::string_view component);

// The text of one raw component: a UTF-8 mark (EF BB BF) or a UTF-16 mark (FF FE, FE FF) is
// dropped and chooses the decoding; otherwise `encoding` decodes it. Strict: nothing when any
// sequence is malformed.
std::optional<std::string> decode_name_component(std::string_view raw, const NameEncoding& encoding);

}  // namespace kestova::torrent
