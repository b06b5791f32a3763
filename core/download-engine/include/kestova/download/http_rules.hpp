// How the core reads HTTP answers and links: which header texts it accepts at all, when a server
// accepts byte ranges, sizes from Content-Length and Content-Range, the name an answer suggests
// for its file, which link extensions are direct media, and how a client error becomes a
// `DownloadError`.
//
// Pure functions; any thread. Header names are compared ignoring ASCII case; the first header
// of a name is the one read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/download/download_error.hpp"
#include "kestova/download/http_client.hpp"
#include "kestova/url/url.hpp"

namespace kestova::download {

// Whether two header names are the same (ASCII case ignored).
bool header_name_equals(std::string_view a, std::string_view b);

// An unsigned 64-bit decimal number after trimming: an optional "+", then digits only.
std::optional<uint64_t> parse_size(std::string_view text);

// The first header of that name, when every byte is printable ASCII or a tab.
std::optional<std::string> header_text(const HttpHeaders& headers, std::string_view name);
// The trimmed text when it is 1 to 256 printable ASCII bytes (no tab): an entity tag or a date
// that is stored and sent back.
std::optional<std::string> validator_text(std::string_view text);

bool accepts_byte_ranges(const HttpHeaders& headers);
std::optional<uint64_t> content_length(const HttpHeaders& headers);
// The first byte of "bytes <start>-<end>/<total>".
std::optional<uint64_t> content_range_start(const HttpHeaders& headers);
// The number after the last "/" of Content-Range ("*" gives none).
std::optional<uint64_t> content_range_total(const HttpHeaders& headers);

// The name an answer suggests: the filename= part of Content-Disposition, else the URL path's
// last segment percent-decoded; possibly empty. Outside text: use it only as a title for
// `sanitize_file_name`, never as a path.
std::string file_name_from_response(const HttpHeaders& headers, const url::Url& url);

// The lower-cased extension of a path's last component ("/" and "\" both separate).
std::optional<std::string> path_extension(std::string_view text);
// `path_extension` when it is one of the direct media extensions (mp4, webm, mp3 …).
std::optional<std::string> direct_media_extension(std::string_view text);

// Http {status} for the client's status verdict; Network with the client's text otherwise.
DownloadError download_error_from_http(const HttpClientError& error);

}  // namespace kestova::download
