// How a failed extractor run becomes a `DownloadError`: one line of its standard error is chosen,
// a fixed list of words decides the kind, and a short cleaned reason is kept for the user instead
// of the raw output. Collecting runs and download runs share this one rule.
//
// Pure functions; any thread; they never fail.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kestova/download/download_error.hpp"

namespace kestova::download {

// `lines` are the last lines of the extractor's standard error, newest first, without line
// endings. The newest line holding "ERROR:" is classified (else the newest line; with no line at
// all the reason is "the extractor failed"). The answer is Http, DiskFull, AccessDenied, Network
// or Unsupported.
DownloadError classify_extractor_error(std::span<const std::string> lines);

// The longest prefix of `text` made of the ASCII digits 0 to 9 (possibly empty).
std::string_view leading_digits(std::string_view text);

}  // namespace kestova::download
