// The downloadable items of the page a browser snapshot shows, and the one offered first.
// Pure functions; the core already removed duplicates and bounded the list.
//
// candidatesOf: the page itself first when its player streams a "blob:" source (kind "page",
// labelled with the title, else the host), then each media the core saw, in its order (labelled
// with the decoded file name, else the host).
// mainCandidate: the page candidate when there is one; else the video whose label names the
// largest height from 1 to 1080 (earlier wins ties); else the first video, else the first item.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"

namespace kestova::browser {

struct Candidate {
    QString url;   // the page address for a page candidate, else the media request's address
    QString kind;  // "page", "video", "audio", "hls" or "dash"
    QString label;
    QString host;                 // possibly empty
    std::optional<int64_t> size;  // bytes; never set for a page candidate
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

std::vector<Candidate> candidatesOf(const api::BrowserSnapshot& snapshot);
std::optional<Candidate> mainCandidate(const std::vector<Candidate>& candidates);

// The host of an address; empty when it does not parse or has none.
QString hostOf(const QString& address);

namespace detail {
// Percent-decoded as one address component (UTF-8); the text unchanged when an escape or the
// UTF-8 is invalid.
QString decodeComponent(const QString& text);
// The video height a label names ("720p", "1080P60"), 0 when none ("720px", "96p").
int heightIn(const QString& label);
}  // namespace detail

}  // namespace kestova::browser
