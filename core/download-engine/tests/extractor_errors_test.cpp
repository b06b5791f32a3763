/*
 * Checks how classify_extractor_error turns the extractor's error lines, newest first, into one
 * DownloadError, and how leading_digits takes the digits off the front of a text. A table drives
 * the first test: the classifier picks a line, strips its markers, and looks for an HTTP status
 * before it looks at the wording. A line that matches nothing becomes an unsupported error
 * carrying its own text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestova/common/text.hpp"
#include "kestova/download/extractor_errors.hpp"

using kestova::download::classify_extractor_error;
using kestova::download::DownloadError;
using kestova::download::leading_digits;

namespace {

// Compared as a whole message, so a change to the classifier's wording must be made here too.
const std::string kAccount = "this media requires an account or is private";

struct Case {
    std::vector<std::string> lines;  // newest first
    DownloadError expected;
};

}  // namespace

// Order decides when a line fits several kinds: a usable status beats the word "private", and so
// does DRM. In "HTTP Error x; HTTP Error 500 on connection" the first status has no digits and the
// second is not tried, so the wording decides and gives a network error. Matching ignores case, as
// LOGIN shows, and repeated markers and outer whitespace, U+3000 included, are removed from the
// reason.
TEST(ExtractorErrors, ClassifiesTheChosenLine) {
    const Case cases[] = {
        {{"ERROR: [site] abc: HTTP Error 429: Too Many Requests", "WARNING: [site] falling back"},
         DownloadError::http(429)},
        // A line with the marker wins over newer lines without it.
        {{"[download]  10.0% of 3.00MiB", "ERROR: Unable to download: HTTP Error 403: Forbidden"},
         DownloadError::http(403)},
        {{"ERROR: HTTP Error 00404: Not Found"}, DownloadError::http(404)},
        {{"ERROR: HTTP Error 404: This video is private"}, DownloadError::http(404)},
        // Too large for a status: the words decide.
        {{"ERROR: HTTP Error 99999: odd"}, DownloadError::unsupported("HTTP Error 99999: odd")},
        // Only the first "http error " is read.
        {{"ERROR: HTTP Error x; HTTP Error 500 on connection"},
         DownloadError::network("HTTP Error x; HTTP Error 500 on connection")},
        {{"ERROR:ERROR:  Sign in to confirm your age"}, DownloadError::unsupported(kAccount)},
        {{"ERROR:ERROR:  Video unavailable "}, DownloadError::unsupported("Video unavailable")},
        {{"ERROR: Please LOGIN first"}, DownloadError::unsupported(kAccount)},
        {{"ERROR: This video is DRM protected and private"},
         DownloadError::unsupported("this media is protected (DRM) and cannot be downloaded")},
        {{"ERROR: Unsupported URL: https://example.org/"}, DownloadError::unsupported("this website is not supported")},
        {{"ERROR: unable to write data: [Errno 28] No space left on device"}, DownloadError::disk_full()},
        {{"ERROR: [WinError 112] There is not enough space on the disk"}, DownloadError::disk_full()},
        {{"ERROR: [WinError 5] Access is denied"}, DownloadError::access_denied()},
        {{"ERROR: unable to open for writing: [Errno 13] Permission denied"}, DownloadError::access_denied()},
        {{"ERROR: Connection reset by peer"}, DownloadError::network("Connection reset by peer")},
        {{"ERROR: [generic] x: <urlopen error [Errno -2] Name or service not known>"},
         DownloadError::network("[generic] x: <urlopen error [Errno -2] Name or service not known>")},
        {{"ERROR: Failed to resolve 'media.example' ([Errno -5] No address associated with hostname)"},
         DownloadError::network("Failed to resolve 'media.example' ([Errno -5] No address associated with hostname)")},
        {{"ERROR: [Errno 113] No route to host"}, DownloadError::network("[Errno 113] No route to host")},
        {{"\u3000 ERROR: [Errno -3] Temporary failure in name resolution\t"},
         DownloadError::network("[Errno -3] Temporary failure in name resolution")},
        // No line with the marker: the newest line is classified, marker-free as it is.
        {{"WARNING: [site] Read timed out", "WARNING: private"},
         DownloadError::network("WARNING: [site] Read timed out")},
        {{}, DownloadError::unsupported("the extractor failed")},
    };
    for (const auto& c : cases) {
        const auto got = classify_extractor_error(c.lines);
        // Calling front() on an empty vector is undefined, so the row without lines prints a fixed
        // label instead.
        EXPECT_EQ(got, c.expected) << (c.lines.empty() ? "(none)" : c.lines.front()) << " -> " << got.text();
    }
    EXPECT_EQ(classify_extractor_error({}).text(), "unsupported source: the extractor failed");
}

TEST(ExtractorErrors, CutsTheReasonToThreeHundredCharacters) {
    std::string line = "ERROR: ";
    // This letter takes two bytes in UTF-8, so a limit counted in bytes would keep 150 of them,
    // not 300.
    for (int i = 0; i < 1000; ++i) line += "é";
    const auto error = classify_extractor_error(std::vector<std::string>{line});
    ASSERT_EQ(error.kind, DownloadError::Kind::Unsupported);
    EXPECT_EQ(kestova::text::decode_utf8(error.message).size() - 1, 300u);
    EXPECT_TRUE(kestova::text::valid_utf8(error.message));
}

TEST(ExtractorErrors, LeadingDigits) {
    // The leading zero is kept, since the result is text and not a number.
    EXPECT_EQ(leading_digits("0429: Too Many"), "0429");
    EXPECT_EQ(leading_digits("x12"), "");
    EXPECT_EQ(leading_digits(""), "");
    EXPECT_EQ(leading_digits("٣12"), "");  // only ASCII digits
}
