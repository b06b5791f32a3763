/*
 * Decides what a link offers for download and packs the answer as an analysis the caller can show.
 * After validation, a link goes straight to the extractor when a playlist is asked for or its host
 * is a known media site; other links are first probed with a one-byte GET. A probe answer that
 * looks like a media file is described from its headers alone, and the rest falls through to the
 * extractor, whose output becomes a single medium or a playlist. Apart from a refused link,
 * failures travel inside the analysis as a status with a reason. The functions keep no state
 * between calls: the limits, client and folders come from the context, which must outlive the
 * coroutines because they hold it by reference.
 */
#include "kestova/app/link_analysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <variant>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/app/tool_work.hpp"
#include "kestova/common/text.hpp"
#include "kestova/download/engine.hpp"
#include "kestova/download/format_request.hpp"
#include "kestova/download/http_rules.hpp"
#include "kestova/download/playlist_entries.hpp"
#include "kestova/download/thumbnails.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/links/link_checks.hpp"

namespace kestova::app {

namespace dl = kestova::download;
using downloads::clean_text;
using namespace asio::experimental::awaitable_operators;

namespace {

// Large video, social and audio platforms whose pages are never probed as files.
constexpr std::array<std::string_view, 12> kKnownMediaSites = {
    "youtube.com", "youtu.be",    "tiktok.com", "facebook.com", "fb.watch",       "instagram.com",
    "twitter.com", "x.com",       "vimeo.com",  "dailymotion.com", "soundcloud.com", "twitch.tv",
};

// Streaming manifests. Two of these begin with "audio/", so this list must be consulted before any
// test of the type's prefix, or a manifest would be offered as an audio file.
constexpr std::array<std::string_view, 5> kManifestTypes = {
    "audio/mpegurl", "audio/x-mpegurl", "application/x-mpegurl", "application/vnd.apple.mpegurl",
    "application/dash+xml",
};

// Decides audio against video when the content type does not begin with "audio/". Entries are
// lower case and compared exactly.
constexpr std::array<std::string_view, 8> kAudioExtensions = {"flac", "opus", "mp3", "m4a", "ogg", "oga", "wav", "aac"};

// The match is exact, case included, so callers pass text that is already lower case.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal
// instead of failing.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Only a to z change, whatever the locale; bytes above ASCII pass through untouched.
std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The media type of a Content-Type value: lower case, parameters cut, trimmed.
std::optional<std::string> media_type(const dl::HttpHeaders& headers) {
    const auto value = dl::header_text(headers, "Content-Type");
    if (!value) return std::nullopt;
    // Named rather than passed on as a temporary, because the view below points into it.
    const std::string lower = text::ascii_lower(*value);
    // With no ";" find gives npos and the whole value is kept. "Audio/MPEG; charset=x" becomes
    // "audio/mpeg".
    const std::string_view type = text::trim_white(std::string_view(lower).substr(0, lower.find(';')));
    // A value such as "; charset=x" leaves nothing before the semicolon and counts as no type at
    // all, so the file name then decides.
    if (type.empty()) return std::nullopt;
    return std::string(type);
}

// Used when the file name gives no media extension. The returned view points at a string literal,
// so it stays valid after the argument is gone.
std::string_view extension_of_type(std::string_view type) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"audio/mp4", "m4a"},        {"audio/mpeg", "mp3"},      {"audio/ogg", "ogg"},
        {"audio/wav", "wav"},        {"audio/x-wav", "wav"},     {"audio/flac", "flac"},
        {"video/webm", "webm"},      {"video/quicktime", "mov"}, {"video/x-matroska", "mkv"},
    };
    for (const auto& [t, ext] : kTypes) {
        if (t == type) return ext;
    }
    // Types outside the table end here, "video/mp4" and "application/ogg" among them.
    return "mp4";
}

// The link's path as written, from the first "/" after "://" to the query or fragment.
std::string_view link_path(std::string_view href) {
    const auto scheme_end = href.find("://");
    if (scheme_end == std::string_view::npos) return {};
    const auto slash = href.find('/', scheme_end + 3);
    if (slash == std::string_view::npos) return {};
    const std::string_view rest = href.substr(slash);
    return rest.substr(0, rest.find_first_of("?#"));
}

// Gives the digit's value from 0 to 15, or -1 for a character that is not a hexadecimal digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a text whose "%" and two hexadecimal digits stand for one byte each.
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure both digits exist, so a "%4" at the very end is copied as it
        // stands, as is "%zz". "%C3" becomes the byte 12 * 16 + 3 = 195.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
            hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            // Together with the loop's own increment this steps over all three characters.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The title a direct file's name gives: the name as the server wrote it (the Content-Disposition
// file name, else the link's last path segment), percent-decoded; none unless that is UTF-8.
std::optional<std::string> title_of_file(const dl::HttpHeaders& headers, const url::Url& link) {
    const auto disposition = dl::header_text(headers, "Content-Disposition");
    std::string written;
    // Without a file name in the header the link's path is read directly, so that an empty last
    // segment stays empty and the caller can fall back to the host.
    if (disposition && disposition->find("filename=") != std::string::npos) {
        written = dl::file_name_from_response(headers, link);
    } else if (!link.path.empty() && link.path.front() == '/') {
        // The leading "/" checked above guarantees that rfind finds one. "/dir/a.webm" gives
        // "a.webm" and "/" gives an empty name.
        written = link.path.substr(link.path.rfind('/') + 1);
    }
    std::string bytes = percent_decoded(written);
    // Checked after decoding, since the escapes themselves are plain ASCII: "%FF%FE.mp4" is
    // readable text until it becomes bytes that are not UTF-8.
    if (!text::valid_utf8(bytes)) return std::nullopt;
    return clean_text(std::move(bytes));
}

// Compares whole path components, not characters, so "/tools-old/x" is not inside "/tools".
// Neither path is normalised first.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

std::string uploader_of(const dl::RawInfo& info, const std::string& host) {
    // The channel counts only when there is no uploader at all. An uploader that is present but
    // blank leads to the host, not to the channel.
    const auto& name = info.uploader ? info.uploader : info.channel;
    return clean_text(name).value_or(host);
}

// Tests the shape of a date only: "20240102" passes and so does "99999999", while "2024" does not.
bool is_eight_digits(const std::string& text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Either sign is enough: a false flag does not overrule the status. A status outside these three,
// such as "was_live", lets the recording through.
bool is_live(const dl::RawInfo& info) {
    if (info.is_live.value_or(false)) return true;
    const std::string status = info.live_status.value_or("");
    return status == "is_live" || status == "is_upcoming" || status == "post_live";
}

api::Analysis playlist_analysis(const dl::RawInfo& info, const url::Url& link, bool ffmpeg,
                                std::optional<std::string>& picture) {
    const dl::PlaylistEntries listed = dl::parse_playlist_entries(info);
    // Entries without a link cannot be downloaded, so a playlist made only of those, or of
    // nothing, is reported as having no media.
    const bool any_link = std::any_of(listed.entries.begin(), listed.entries.end(), [](const auto& e) { return e.link; });
    if (!any_link) return no_media_analysis(dl::DownloadError::unsupported("this playlist has no available media"));

    api::WebPlaylist list;
    list.url = link.href();
    list.sourceHost = link.host;
    list.title = clean_text(info.title).value_or(link.host);
    list.uploader = uploader_of(info, link.host);
    list.site = clean_text(info.extractor_key);
    // The count is the one the playlist reports and may exceed the entries listed: 350 reported
    // with 200 listed, for instance, with truncated set.
    list.count = listed.playlist_count;
    list.truncated = listed.truncated;
    list.ffmpegMissing = !ffmpeg;
    for (const auto& e : listed.entries) {
        // The first entry with both a link and a thumbnail wins; the test on picture stops later
        // entries from replacing it. It relies on the caller handing picture over empty.
        if (!picture && e.link && e.thumbnail) picture = e.thumbnail;
        api::WebPlaylistEntry entry;
        entry.index = e.position;
        // An entry without a link is still listed, with no url, so that it keeps its place and
        // title in the list.
        entry.url = e.link;
        entry.title = clean_text(e.title).value_or("");
        // Zero, negative, infinite and NaN durations are left out, as they say nothing useful
        // about the length.
        if (e.duration && std::isfinite(*e.duration) && *e.duration > 0) entry.duration = e.duration;
        entry.thumbnail = e.thumbnail;
        list.entries.push_back(std::move(entry));
    }
    // The playlist's own picture is only the fallback for when no usable entry had one.
    if (!picture) picture = info.thumbnail;
    // The formats of the entries are not examined here, so the playlist gets the general presets,
    // the same ones preset_offers returns for this ffmpeg value.
    const dl::OfferSet presets = dl::format_selectors(ffmpeg);
    list.videoOffers = format_spec_json(presets.video);
    list.audioOffers = format_spec_json(presets.audio);

    api::Analysis out;
    out.status = api::AnalysisStatus::playlist;
    out.playlist = std::move(list);
    return out;
}

api::Analysis single_analysis(const dl::RawInfo& info, const url::Url& link, bool ffmpeg,
                              std::optional<std::string>& picture) {
    // Tested before the offers are built, because a live stream can list formats and would
    // otherwise be reported as ready.
    if (is_live(info)) return no_media_analysis(dl::DownloadError::unsupported("live streams are not supported"));
    const dl::OfferSet offers = dl::build_offers(info, ffmpeg);
    // Subtitles do not count: a page with subtitles but neither video nor audio has no media.
    if (offers.video.empty() && offers.audio.empty()) {
        // The formats are gathered again only to pick the message. One protected format is enough
        // for the DRM wording.
        const auto formats = dl::collect_formats(info);
        const bool drm = std::any_of(formats.begin(), formats.end(), dl::format_has_drm);
        return no_media_analysis(dl::DownloadError::unsupported(
            drm ? "this media is protected (DRM) and cannot be downloaded" : "no downloadable format was found"));
    }

    api::MediaInfo media;
    media.url = link.href();
    media.sourceHost = link.host;
    media.engine = "ytdlp";
    media.title = clean_text(info.title).value_or(link.host);
    media.uploader = uploader_of(info, link.host);
    media.site = clean_text(info.extractor_key);
    media.duration = info.duration;
    // A release date that is not a date is not replaced by the upload date.
    const auto& date = info.release_date ? info.release_date : info.upload_date;
    // With a release date of "2024" and an upload date of "20240102" the field stays empty.
    if (date && is_eight_digits(*date)) media.uploadDate = date;
    media.license = clean_text(info.license);
    media.ffmpegMissing = !ffmpeg;
    media.videoOffers = format_spec_json(offers.video);
    media.audioOffers = format_spec_json(offers.audio);
    media.subtitleOffers = format_spec_json(offers.subtitles);
    picture = info.thumbnail;

    api::Analysis out;
    out.status = api::AnalysisStatus::ready;
    out.media = std::move(media);
    return out;
}

}  // namespace

// Accepts the site itself or a subdomain. For "m.youtube.com" (13 characters) and "youtube.com"
// (11) the character at index 1 is the dot; in "notyoutube.com" (14) index 2 holds "t", so it
// fails. Comparing sizes first keeps the subtractions from wrapping below zero.
bool is_known_media_site(std::string_view host) {
    return std::any_of(kKnownMediaSites.begin(), kKnownMediaSites.end(), [&](std::string_view site) {
        if (host == site) return true;
        return host.size() > site.size() && host.substr(host.size() - site.size()) == site &&
               host[host.size() - site.size() - 1] == '.';
    });
}

// Network and HTTP failures carry everything in the reason, such as "http:404", and leave the
// detail unset; the other kinds add a text for the person.
api::Analysis no_media_analysis(const dl::DownloadError& error) {
    api::Analysis out;
    out.status = api::AnalysisStatus::noMedia;
    switch (error.kind) {
        case dl::DownloadError::Kind::Network: out.reason = "network"; break;
        case dl::DownloadError::Kind::Http: out.reason = "http:" + std::to_string(error.status); break;
        case dl::DownloadError::Kind::Unsupported:
            out.reason = "unsupported";
            out.detail = error.message;
            break;
        default:
            out.reason = "other";
            out.detail = error.text();
            break;
    }
    return out;
}

// Returns nothing when the answer is not a media file, which tells analyze_link to try the
// extractor.
std::optional<api::Analysis> direct_file_analysis(const url::Url& link, uint16_t status,
                                                  const dl::HttpHeaders& headers) {
    const auto type = media_type(headers);
    const std::string name = dl::file_name_from_response(headers, link);
    const auto media_ext = dl::direct_media_extension(name);
    const bool direct = [&] {
        // Without a type the name is the only evidence: "a.mkv" is a file and "a.html" is not.
        if (!type) return media_ext.has_value();
        // Must come before the prefix test below, since "audio/mpegurl" would pass it.
        if (one_of(kManifestTypes, *type)) return false;
        if (starts_with(*type, "video/") || starts_with(*type, "audio/")) return true;
        if (*type == "application/ogg") return true;
        // Generic binary types say nothing about the content, so the name must also carry a media
        // extension. A "text/html" answer ends here as not direct, even for a link to "s.mp4".
        return (*type == "application/octet-stream" || *type == "binary/octet-stream") && media_ext.has_value();
    }();
    if (!direct) return std::nullopt;

    // The extension in the name wins over the type. The table is reached only when the name gave
    // none, and then a type exists, because otherwise direct would be false.
    const std::string ext = media_ext ? *media_ext : std::string(extension_of_type(type.value_or("")));
    // An audio type settles it; for other types the extension does. "application/octet-stream"
    // with "song.mp3" is audio, while "application/ogg" without a media name gets "mp4" and counts
    // as video.
    const bool audio = type && starts_with(*type, "audio/") ? true : one_of(kAudioExtensions, ext);

    api::FormatOffer offer;
    offer.id = "original";
    offer.label = ascii_upper(ext);
    offer.detail = text::ascii_lower(dl::header_text(headers, "Content-Type").value_or(""));
    // In a 206 answer Content-Length covers only the part sent, a single byte for this probe. The
    // full size is the number after the slash: "bytes 0-0/1234" gives 1234.
    offer.sizeBytes = status == 206 ? dl::content_range_total(headers) : dl::content_length(headers);
    offer.extension = ext;

    api::MediaInfo media;
    media.url = link.href();
    media.sourceHost = link.host;
    media.uploader = link.host;
    media.engine = "http";
    media.title = title_of_file(headers, link).value_or(link.host);
    // A 206 is itself proof that ranges work; any other status needs the server to announce it.
    media.resumable = status == 206 || dl::accepts_byte_ranges(headers);
    (audio ? media.audioOffers : media.videoOffers).push_back(std::move(offer));

    api::Analysis out;
    out.status = api::AnalysisStatus::ready;
    out.media = std::move(media);
    return out;
}

std::vector<api::FormatOffer> format_spec_json(const std::vector<dl::Offer>& offers) {
    std::vector<api::FormatOffer> out;
    out.reserve(offers.size());
    for (const auto& o : offers) out.push_back(dl::to_format_offer(o));
    return out;
}

std::vector<api::ToolStatus> tool_statuses(const dl::ComponentRoots& roots,
                                           const std::vector<dl::PinnedComponent>& records) {
    std::vector<api::ToolStatus> out;
    // The list keeps this order, with the extractor first.
    for (const auto kind : {dl::ComponentKind::extractor, dl::ComponentKind::media_converter,
                            dl::ComponentKind::javascript_runtime}) {
        api::ToolStatus status;
        status.id = std::string(dl::component_tool_id(kind));
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const dl::PinnedComponent& r) { return r.kind == kind; });
        if (record == records.end()) {
            // A needed tool this build cannot install is still listed, as missing, so that the
            // person sees what the downloads lack; only an update's extractor stands in for it.
            const auto needed = std::find_if(std::begin(kNeededTools), std::end(kNeededTools),
                                             [&](const NeededTool& t) { return t.kind == kind; });
            // A tool without a record that is not needed either is left out of the list.
            if (needed == std::end(kNeededTools)) continue;
            status.name = std::string(needed->name);
            if (kind == dl::ComponentKind::extractor) {
                if (auto active = dl::read_active_extractor(roots.main)) {
                    status.version = active->version;
                    status.installed = true;
                }
            }
            out.push_back(std::move(status));
            continue;
        }
        status.name = record->name;
        // The extractor can be updated apart from its record, so its version is read from the main
        // folder rather than from the record.
        status.version = kind == dl::ComponentKind::extractor ? dl::current_extractor_version(roots.main)
                                                              : record->version;
        status.license = record->licence;
        status.sizeBytes = record->size;
        const auto found = dl::find_component_executable(roots, *record);
        status.installed = found.has_value();
        // False when no secondary folder is set, and also when the program was found somewhere
        // else.
        status.inToolsFolder = found && roots.secondary && path_starts_with(*found, *roots.secondary);
        out.push_back(std::move(status));
    }
    return out;
}

api::Analysis extractor_analysis(const dl::RawInfo& info, const url::Url& link, bool ffmpeg,
                                 std::optional<std::string>& picture) {
    // Cleared first so that a value left by the caller can neither leak into the result nor keep
    // playlist_analysis from choosing a picture.
    picture.reset();
    if (info.type == "playlist") return playlist_analysis(info, link, ffmpeg, picture);
    return single_analysis(info, link, ffmpeg, picture);
}

// A picture is optional, so each failure here gives nothing instead of an error, and the analysis
// goes on without it.
asio::awaitable<std::optional<std::string>> fetch_analysis_thumbnail(const AnalysisContext& context,
                                                                     std::optional<std::string> address) {
    if (!address) co_return std::nullopt;
    // The address comes from the extractor's answer, so it passes the same rules as a link typed
    // by a person: an "ftp" address is dropped.
    auto checked = links::validate_download_link(*address);
    if (!checked) co_return std::nullopt;
    auto fetch = dl::fetch_thumbnail(context.client, std::move(*checked), context.thumbnails, context.blocking,
                                     context.thumbnail_limit);
    auto stored = co_await std::move(fetch);
    if (!stored) co_return std::nullopt;
    const std::string bytes = stored->string();
    std::string out;
    // Rebuilds the path as UTF-8, since file names on POSIX systems are plain bytes. The loop has
    // no increment because next_scalar moves i forward.
    for (std::size_t i = 0; i < bytes.size();) text::append_utf8(out, text::next_scalar(bytes, i));
    co_return out;
}

asio::awaitable<api::Analysis> analyze_with_extractor(const AnalysisContext& context, url::Url link, bool playlist) {
    if (!dl::is_extractor_installed(context.roots)) {
        api::Analysis out;
        // Missing tools are a status of their own, not a failure, and come with the list of what
        // is installed and what is not.
        out.status = api::AnalysisStatus::needsTools;
        out.tools = tool_statuses(context.roots);
        co_return out;
    }
    auto command = dl::extractor_command(context.roots);
    if (!command) co_return no_media_analysis(command.error());
    const std::string href = link.href();
    command->arguments = dl::analysis_args(href, playlist);
    // The cancel signal is new and kept nowhere else in this function, so the time limit is what
    // bounds a run that hangs.
    auto answer = co_await dl::run_extractor(std::move(*command), context.extractor_limit, dl::CancelSignal::create());
    if (!answer) co_return no_media_analysis(answer.error());
    auto info = dl::parse_extractor_info(*answer);
    // Output that cannot be parsed becomes "unsupported", with the parser's message as the detail.
    if (!info) co_return no_media_analysis(dl::DownloadError::unsupported(info.error()));

    std::optional<std::string> picture;
    api::Analysis out = extractor_analysis(*info, link, dl::has_ffmpeg(context.roots), picture);
    // Without media there is nothing to show a picture for, so no download is started.
    if (out.status == api::AnalysisStatus::ready || out.status == api::AnalysisStatus::playlist) {
        auto stored = co_await fetch_analysis_thumbnail(context, std::move(picture));
        // Moving from stored twice is harmless: the analysis holds either a medium or a playlist,
        // so only one of these two lines runs.
        if (out.media) out.media->thumbnail = std::move(stored);
        if (out.playlist) out.playlist->thumbnail = std::move(stored);
    }
    co_return out;
}

// The error side is for refused links only. Unreachable servers, missing tools and pages without
// media are all successful calls whose status tells the outcome.
asio::awaitable<tl::expected<api::Analysis, std::string>> analyze_link(const AnalysisContext& context,
                                                                      std::string text, bool playlist) {
    auto checked = links::validate_download_link(text);
    if (!checked) co_return tl::unexpected(std::string(links::link_error_text(checked.error())));
    url::Url link = std::move(*checked);
    if (playlist || is_known_media_site(link.host)) co_return co_await analyze_with_extractor(context, std::move(link), playlist);

    std::optional<dl::DownloadError> failure;
    {
        // Only the status and headers are read; the connection ends with this block.
        dl::HttpRequest probe;
        // Copied, not moved, because the link is needed again after the probe.
        probe.url = link;
        // Asks for the first byte only. A server that honours it answers 206 and reveals the full
        // size as well.
        probe.headers = {{"Range", "bytes=0-0"}};
        asio::steady_timer timer(co_await asio::this_coro::executor, context.probe_limit);
        auto sent = context.client->get(std::move(probe));
        // The two operations race and the first to finish cancels the other. Index 0 is the
        // server's answer; the other index means that probe_limit ran out.
        auto raced = co_await (std::move(sent) || timer.async_wait(asio::use_awaitable));
        if (raced.index() != 0) {
            failure = dl::DownloadError::network("the server did not answer in time");
        } else if (auto& answered = std::get<0>(raced); !answered) {
            failure = dl::download_error_from_http(answered.error());
        } else {
            const uint16_t status = (*answered)->status();
            // Any status outside 200 to 299 is a failure here.
            if (status < 200 || status > 299) {
                failure = dl::DownloadError::http(status);
            } else if (auto direct = direct_file_analysis(link, status, (*answered)->headers())) {
                co_return std::move(*direct);
            }
        }
    }
    // A link that names a media file but cannot be reached has no media; a page that refused the
    // probe may still hold some.
    const std::string href = link.href();
    // The query is cut before the extension is read, so "/dir/file.mkv?x=1" counts as a media file
    // and its failure is final. "/watch?v=1" goes on to the extractor even after a 404. The named
    // href keeps the view from link_path valid.
    if (failure && dl::direct_media_extension(link_path(href))) co_return no_media_analysis(*failure);
    co_return co_await analyze_with_extractor(context, std::move(link), false);
}

api::LinkCheck check_link(std::string_view text) {
    api::LinkCheck out;
    auto checked = links::validate_download_link(text);
    if (!checked) {
        // On refusal only the code is set; url and host stay empty.
        out.error = std::string(links::link_error_code(checked.error()));
        return out;
    }
    out.url = checked->href();
    out.host = checked->host;
    return out;
}

api::PresetOffers preset_offers(bool ffmpeg) {
    const dl::OfferSet presets = dl::format_selectors(ffmpeg);
    return api::PresetOffers{format_spec_json(presets.video), format_spec_json(presets.audio), !ffmpeg};
}

}  // namespace kestova::app
