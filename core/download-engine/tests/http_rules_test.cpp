/*
 * Exercises the rules that turn response headers, statuses and addresses into download decisions:
 * which header text counts, whether ranges are accepted, how long a body is, and what the file is
 * called. Header lists and addresses are built by hand and passed straight to the functions, so no
 * server takes part. Names follow a path of their own: file_name_from_response suggests one from
 * the header or the address, and sanitize_file_name then turns it into a single file name. The
 * tests share no state and can run in any order.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "kestova/download/file_names.hpp"
#include "kestova/download/http_rules.hpp"

using namespace kestova::download;
using kestova::url::Url;

namespace {

// Fills the fields directly instead of parsing an address, so a path such as "/media/a%zz.mp3" or
// the slashless "opaque" reaches the tested code byte for byte.
Url path_url(std::string path) {
    Url u;
    u.scheme = "http";
    u.host_kind = kestova::url::HostKind::Domain;
    u.host = "example.test";
    u.path = std::move(path);
    return u;
}

}  // namespace

// Lookup ignores the case of header names and takes the first of duplicates: "X-DUP" finds X-Dup
// and gives "first", not "second". A tab inside a value is kept here, while validator_text below
// refuses it.
TEST(HttpRules, HeaderAndValidatorTexts) {
    const HttpHeaders headers = {{"etag", "\"caf\xC3\xA9\""}, {"X-Tab", "a\tb"}, {"X-Dup", "first"}, {"x-dup", "second"}};
    EXPECT_EQ(header_text(headers, "ETag"), std::nullopt);  // a byte above 0x7E: as if missing
    EXPECT_EQ(header_text(headers, "x-tab"), "a\tb");
    EXPECT_EQ(header_text(headers, "X-DUP"), "first");
    EXPECT_EQ(header_text(headers, "Missing"), std::nullopt);

    // A validator may hold 256 bytes, and one more makes it count as absent instead of being cut.
    // Outer blanks are trimmed first, so three spaces end up as empty and give nothing, while the
    // quotes of "v1" stay part of the value.
    EXPECT_EQ(validator_text(std::string(257, 'a')), std::nullopt);
    EXPECT_EQ(validator_text(std::string(256, 'a')), std::string(256, 'a'));
    EXPECT_EQ(validator_text(""), std::nullopt);
    EXPECT_EQ(validator_text("   "), std::nullopt);
    EXPECT_EQ(validator_text("  \"v1\"  "), "\"v1\"");
    EXPECT_EQ(validator_text("a\tb"), std::nullopt);
}

TEST(HttpRules, RangesAndSizes) {
    const auto with = [](const char* name, const char* value) { return HttpHeaders{{name, value}}; };
    for (const char* yes : {"bytes", "Bytes", " bytes "}) EXPECT_TRUE(accepts_byte_ranges(with("Accept-Ranges", yes))) << yes;
    // The trimmed value must be "bytes" as a whole, so a list that merely contains it is refused.
    for (const char* no : {"none", "bytes, other", ""}) EXPECT_FALSE(accepts_byte_ranges(with("Accept-Ranges", no))) << no;
    EXPECT_FALSE(accepts_byte_ranges({}));

    struct LengthCase { const char* text; std::optional<uint64_t> value; };
    // One leading plus and outer blanks are tolerated. The largest 64-bit value still reads, and
    // one more gives nothing instead of wrapping to 0.
    for (const auto& c : std::vector<LengthCase>{{"+1234", 1234},
                                                 {" 77 ", 77},
                                                 {"18446744073709551615", 18446744073709551615ull},
                                                 {"18446744073709551616", std::nullopt},
                                                 {"1 234", std::nullopt},
                                                 {"-1", std::nullopt},
                                                 {"+", std::nullopt},
                                                 {"", std::nullopt},
                                                 {"12a", std::nullopt}})
        EXPECT_EQ(content_length(with("Content-Length", c.text)), c.value) << c.text;

    struct RangeCase { const char* text; std::optional<uint64_t> start, total; };
    for (const auto& c : std::vector<RangeCase>{{"bytes 100-199/1000", 100, 1000},
                                                {"bytes */1000", std::nullopt, 1000},
                                                {"bytes 100-199/*", 100, std::nullopt},
                                                {"items 5-9/20", std::nullopt, 20},
                                                {"Bytes 5-9/20", std::nullopt, 20},
                                                {"bytes   7-9/10", 7, 10}}) {
        const auto h = with("Content-Range", c.text);
        EXPECT_EQ(content_range_start(h), c.start) << c.text;
        EXPECT_EQ(content_range_total(h), c.total) << c.text;
    }
}

TEST(HttpRules, FileNameFromResponse) {
    struct Case { std::optional<std::string> disposition; std::string path; std::string name; };
    // The header wins when it has a readable lower-case filename parameter, otherwise the last
    // path segment is percent-decoded. A quoted value runs to its last quote, giving a"b. An empty
    // filename= counts as an answer, so the path is not consulted. In the path, a broken escape
    // such as %zz stays as written, and a decoded byte that is not UTF-8, here FF, becomes U+FFFD.
    const std::vector<Case> cases = {
        {"attachment; filename=\"clip.mp4\"", "/x/y.bin", "clip.mp4"},
        {"attachment;filename=\"a\"b\"", "/x", "a\"b"},
        {"attachment; FILENAME=\"clip.mp4\"", "/media/fallback.mp3", "fallback.mp3"},
        {"attachment; filename*=UTF-8''x.mp4; filename=y.mp4", "/z", "y.mp4"},
        {"attachment; filename=", "/media/fallback.mp3", ""},
        {"attachment; filename=\"caf\xC3\xA9.mp4\"", "/media/song.mp3", "song.mp3"},  // ignored as a whole
        {std::nullopt, "/media/My%20Song.mp3", "My Song.mp3"},
        {std::nullopt, "/media/a%zz.mp3", "a%zz.mp3"},
        {std::nullopt, "/media/%e2%82%ac%FF.mp3", "\xE2\x82\xAC\xEF\xBF\xBD.mp3"},
        {std::nullopt, "/dir/", ""},
        {std::nullopt, "opaque", ""},
    };
    for (const auto& c : cases) {
        HttpHeaders h;
        if (c.disposition) h.emplace_back("Content-Disposition", *c.disposition);
        auto u = path_url(c.path);
        // A query is always set, to show that it never ends up in the name.
        u.query = "q=ignored";
        EXPECT_EQ(file_name_from_response(h, u), c.name) << c.path;
    }
}

// A server's suggested name is a title: the sanitiser makes one name inside the folder of it.
TEST(HttpRules, SuggestedNamesNeverLeaveTheFolder) {
    for (const char* hostile : {"../../x", "a/b", "..\\..\\x", "/etc/passwd"}) {
        const HttpHeaders h = {{"Content-Disposition", std::string("attachment; filename=\"") + hostile + "\""}};
        const auto name = sanitize_file_name(file_name_from_response(h, path_url("/")), "mp4");
        ASSERT_TRUE(name) << hostile;
        EXPECT_EQ(name->find('/'), std::string::npos) << *name;
        EXPECT_EQ(name->find('\\'), std::string::npos) << *name;
        EXPECT_NE(*name, "..");
        // Parsed by the platform's own path rules, the name must be nothing but a file name, with
        // no directory part in front.
        EXPECT_EQ(std::filesystem::path(*name).filename().string(), *name);
    }
}

TEST(HttpRules, Extensions) {
    // The extension comes from the last path segment, after its last dot, in lower case.
    // Backslashes separate segments too. A name that starts with its only dot has no extension,
    // whereas "name." has an empty one, which is different from none. The media column is filled
    // just for extensions accepted as direct media, so "part" gives an extension but no media.
    struct Case { const char* text; std::optional<std::string> ext, media; };
    for (const auto& c : std::vector<Case>{{"/v/clip.MP4", "mp4", "mp4"},
                                           {"/v/clip.mp4.part", "part", std::nullopt},
                                           {"/v/.mp4", std::nullopt, std::nullopt},
                                           {"C:\\v\\song.Flac", "flac", "flac"},
                                           {"/v/..", std::nullopt, std::nullopt},
                                           {"/v/", std::nullopt, std::nullopt},
                                           {"/v/name.", "", std::nullopt},
                                           {"/v.d/name", std::nullopt, std::nullopt},
                                           {"a.OGA", "oga", "oga"}}) {
        EXPECT_EQ(path_extension(c.text), c.ext) << c.text;
        EXPECT_EQ(direct_media_extension(c.text), c.media) << c.text;
    }
}

TEST(HttpRules, ClientErrors) {
    EXPECT_EQ(download_error_from_http(*status_error(404)), DownloadError::http(404));
    EXPECT_FALSE(status_error(204));
    // Without a status the failure happened before any answer, so it maps to a network error that
    // keeps the message.
    EXPECT_EQ(download_error_from_http({std::nullopt, "Couldn't connect to server"}),
              DownloadError::network("Couldn't connect to server"));
}
