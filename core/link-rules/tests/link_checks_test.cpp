#include "kestova/links/link_checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestova::links {
namespace {

// A link of exactly `bytes` bytes that parses: the path is padded with "a".
std::string link_of(std::size_t bytes) {
    std::string link = "https://example.com/";
    link.append(bytes - link.size(), 'a');
    return link;
}

TEST(ValidateDownloadLink, RefusesWithTheFirstFailingCheck) {
    struct Case {
        std::string text;
        LinkError error;
    } cases[] = {
        {"", LinkError::Empty},
        {"   \t\n ", LinkError::Empty},
        {"\xC2\xA0\xE3\x80\x80", LinkError::Empty},  // no-break and ideographic spaces
        {link_of(2049), LinkError::TooLong},
        {std::string(3000, '%'), LinkError::TooLong},  // too long comes before unparsable
        {"example.com/video", LinkError::Malformed},
        {"https://", LinkError::Malformed},
        {"http://exa mple.com/", LinkError::Malformed},
        {"https://example.com:99999/", LinkError::Malformed},
        {"http://[::1/", LinkError::Malformed},
        {"mailto:someone@example.com", LinkError::UnsupportedScheme},
        {"ftp://example.com/file", LinkError::UnsupportedScheme},
        {"file:///etc/passwd", LinkError::UnsupportedScheme},
        {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", LinkError::UnsupportedScheme},
        {"javascript:alert(1)", LinkError::UnsupportedScheme},
        {"https://user@example.com/", LinkError::ContainsCredentials},
        {"https://user:secret@example.com/", LinkError::ContainsCredentials},
        {"https://:secret@example.com/", LinkError::ContainsCredentials},
    };
    for (const auto& c : cases) {
        auto result = validate_download_link(c.text);
        ASSERT_FALSE(result) << c.text << " was accepted as " << result->href();
        EXPECT_EQ(result.error(), c.error) << c.text;
    }
}

TEST(ValidateDownloadLink, AcceptsAndNormalises) {
    struct Case {
        std::string text;
        std::string href;
    } cases[] = {
        {"HTTPS://WWW.Example.COM/Watch?v=AbC", "https://www.example.com/Watch?v=AbC"},
        {"  https://example.com/a/../b  ", "https://example.com/b"},
        {"\xC2\xA0http://example.com\xE3\x80\x80", "http://example.com/"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
        {"https://[::1]/", "https://[::1]/"},
        {link_of(2048), link_of(2048)},
        {"  " + link_of(2048) + "  ", link_of(2048)},  // spaces around do not count
    };
    for (const auto& c : cases) {
        auto result = validate_download_link(c.text);
        ASSERT_TRUE(result) << c.text << ": " << link_error_code(result.error());
        EXPECT_EQ(result->href(), c.href);
    }
}

TEST(ValidateDownloadLink, CodesAndTexts) {
    struct Case {
        LinkError error;
        const char* code;
        const char* text;
    } cases[] = {
        {LinkError::Empty, "empty", "the link is empty"},
        {LinkError::TooLong, "too_long", "the link is too long"},
        {LinkError::Malformed, "malformed", "this doesn't look like a complete link"},
        {LinkError::UnsupportedScheme, "unsupported_scheme", "only http and https links are supported"},
        {LinkError::MissingHost, "missing_host", "the link has no host"},
        {LinkError::ContainsCredentials, "contains_credentials",
         "links containing a user name or password are not accepted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link_error_code(c.error), c.code);
        EXPECT_EQ(link_error_text(c.error), c.text);
    }
    EXPECT_EQ(static_cast<unsigned>(LinkError::ContainsCredentials), 5u);
}

TEST(CheckHandedLink, RefusesControlsAnywhereAndAnswersTheTrimmedText) {
    struct Case {
        std::string text;
        std::optional<std::string> passed_on;
    } cases[] = {
        {"  https://example.com/v?x=1  ", "https://example.com/v?x=1"},
        {"\xE3\x80\x80https://example.com/\xC2\xA0", "https://example.com/"},
        {"https://example.com/\n", std::nullopt},      // trimming would hide it
        {"\r\nhttps://example.com/", std::nullopt},
        {"https://exa\tmple.com/", std::nullopt},      // the URL parser would drop it
        {"https://example.com/a\nb", std::nullopt},
        {std::string("https://example.com/\0x", 22), std::nullopt},
        {"https://example.com/\x1B[2J", std::nullopt},
        {"https://example.com/\x7F", std::nullopt},
        {"https://example.com/\xE2\x80\xA8", std::nullopt},  // U+2028
        {"\xE2\x80\xA9https://example.com/", std::nullopt},  // U+2029
        {"https://example.com/\xC2\x85", std::nullopt},      // U+0085, a C1 control
        {"\xC2\x9Bhttps://example.com/", std::nullopt},      // U+009B
        {"https://example.com/\xC2\x80x", std::nullopt},     // U+0080
        {"https://example.com/\xFF", std::nullopt},           // not UTF-8
        {"https://example.com/\xC3", std::nullopt},           // a sequence cut short
        {"https://example.com/\xED\xA0\x80", std::nullopt},  // a surrogate
        {"https://example.com/\xEF\xBF\xBD", std::nullopt},  // U+FFFD
        {"https://example.com/\xC2\xA0x", "https://example.com/\xC2\xA0x"},  // U+00A0 is no control
        {"ftp://example.com/", std::nullopt},           // the download check still applies
        {"https://me@example.com/", std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = check_handed_link(c.text);
        if (c.passed_on) {
            ASSERT_TRUE(result) << c.text << ": " << link_error_code(result.error());
            EXPECT_EQ(*result, *c.passed_on);
        } else {
            EXPECT_FALSE(result) << c.text;
        }
    }
    EXPECT_EQ(check_handed_link("https://example.com/\n").error(), LinkError::Malformed);
}

}  // namespace
}  // namespace kestova::links
