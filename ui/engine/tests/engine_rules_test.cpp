// The pure rules of the engines: labels, chapters, the crossfade curve, header checks and the
// texts written into the player.
#include <gtest/gtest.h>

#include <cmath>

#include <mpv/client.h>

#include "kestova/engine/crossfade_engine.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "mpv_texts.hpp"

namespace kestova::engine {
namespace {

using namespace std::chrono;

// A part that is null or empty is left out of the label. With none left, as in the third case, the
// id alone gives "Piste 3".
TEST(TrackLabel, JoinsPresentPartsOrFallsBackToTheId) {
    EXPECT_EQ((TrackInfo{"2", std::nullopt, "fre", "subrip"}.label()), QStringLiteral("fre \u00B7 subrip"));
    EXPECT_EQ((TrackInfo{"1", "Commentary", "eng", "aac"}.label()), QStringLiteral("Commentary \u00B7 eng \u00B7 aac"));
    EXPECT_EQ((TrackInfo{"3", QString(), std::nullopt, QString()}.label()), QStringLiteral("Piste 3"));
    // Tracks compare by identity: two titles under one id are still the same track. Chapters at
    // the same start do differ by title.
    EXPECT_EQ((TrackInfo{"7", "a", {}, {}}), (TrackInfo{"7", "b", {}, {}}));
    EXPECT_NE((ChapterInfo{seconds(1), "a"}), (ChapterInfo{seconds(1), "b"}));
}

// The answer is the last index in the list whose start is not after the position, and -1 when
// there is none. A start belongs to its own chapter: 59.9 s is still in chapter 0, 60 s already in
// chapter 1.
TEST(ChapterAt, LastQualifyingIndexInListOrder) {
    PlaybackSnapshot s;
    s.chapters = {{seconds(0), {}}, {seconds(60), {}}, {seconds(120), {}}};
    EXPECT_EQ(s.chapterAt(milliseconds(59900)), 0);
    EXPECT_EQ(s.chapterAt(seconds(60)), 1);
    EXPECT_EQ(s.chapterAt(seconds(500)), 2);
    // Without an argument, the snapshot's own position is used.
    s.position = seconds(61);
    EXPECT_EQ(s.chapterAt(), 1);
    s.chapters = {{seconds(10), {}}};
    EXPECT_EQ(s.chapterAt(seconds(5)), -1);
    s.chapters = {};
    EXPECT_EQ(s.chapterAt(seconds(5)), -1);
    // An unsorted list shows that order in the list decides, not the nearest start. At 60 s the
    // starts 0 and 50 both qualify and index 2 is the later entry; at 20 s only index 1 does.
    s.chapters = {{seconds(100), {}}, {seconds(0), {}}, {seconds(50), {}}};
    EXPECT_EQ(s.chapterAt(seconds(60)), 2);
    EXPECT_EQ(s.chapterAt(seconds(20)), 1);
}

// The two volumes mirror each other: the incoming one at 0.25 equals the outgoing one at 0.75. The
// master volume scales both, so 0.8 at the middle gives 0.8 × 0.8439 = 0.675. Progress outside 0
// to 1 is clamped, so -3 reads as 0 and 7 as 1.
TEST(CrossfadeCurve, MatchesTheTable) {
    struct Row { double v, t, in, out; };
    const Row rows[] = {{1, 0, 0, 1},           {1, 0.1, 0.5304, 0.9802},  {1, 0.25, 0.6994, 0.9382},
                        {1, 0.5, 0.8439, 0.8439}, {1, 0.75, 0.9382, 0.6994}, {1, 0.9, 0.9802, 0.5304},
                        {1, 1, 1, 0},           {0.8, 0.5, 0.675, 0.675},  {1, -3, 0, 1}, {1, 7, 1, 0}};
    for (const Row& r : rows) {
        const auto [in, out] = crossfadeVolumes(r.v, r.t);
        EXPECT_NEAR(in, r.in, 1e-3) << "t=" << r.t << " v=" << r.v;
        // At the end of the fade the tolerance is a hundred times tighter, so the outgoing player
        // must be practically silent there, not just close to it.
        EXPECT_NEAR(out, r.out, r.t >= 1 ? 1e-5 : 1e-3) << "t=" << r.t << " v=" << r.v;
    }
}

TEST(Capabilities, OnlyCrossfadeDiffers) {
    MpvEngine::Config quiet;
    quiet.options = {{"ao", "null"}, {"vo", "null"}};
    // The raw pointer only serves to read the capabilities of a single player first; the
    // CrossfadeEngine below takes ownership and deletes it.
    auto* primary = new MpvEngine(quiet);
    const EngineCapabilities plain = primary->capabilities();
    CrossfadeEngine both(std::unique_ptr<MediaEngine>(primary), std::make_unique<MpvEngine>(quiet));
    const EngineCapabilities fading = both.capabilities();
    // Going through every index up to kCount makes a newly added capability fail here until both
    // engines report it or the expectation names it as an exception.
    for (size_t i = 0; i < EngineCapabilities::kCount; ++i) {
        const bool expectedPlain = i != EngineCapabilities::crossfade && i != EngineCapabilities::skipSilence;
        EXPECT_EQ(plain.flags[i], expectedPlain) << i;
        EXPECT_EQ(fading.flags[i], i != EngineCapabilities::skipSilence) << i;
    }
}

TEST(HeaderCheck, RefusesNonTokensAndLineBreaks) {
    // The value is a QString rather than a C string so that a row can carry a NUL character, which
    // would otherwise end the text early.
    struct Row { const char* name; QString value; bool ok; };
    const Row rows[] = {
        {"Referer", "https://example.org/a,b", true},
        {"X-Custom_1.~", "v", true},
        {"User-Agent", "", true},
        {"", "v", false},
        {"Bad Name", "v", false},
        {"Bad:Name", "v", false},
        {"Na\u00efve", "v", false},
        {"X-Split\r\nInjected", "v", false},
        {"X-A", "line\r\nInjected: 1", false},
        {"X-A", "line\nbreak", false},
        {"X-A", QString("nul") + QChar(u'\0') + "x", false},
    };
    for (const Row& r : rows) EXPECT_EQ(header_acceptable(QString::fromUtf8(r.name), r.value), r.ok) << r.name;
}

TEST(HeaderFields, OneEntryPerHeaderWithCommasEscaped) {
    using mpv_texts::header_fields;
    // A comma separates the entries, so one inside a value gets a backslash: "a=1,2" becomes
    // "a=1\,2" and the list still splits into two headers.
    EXPECT_EQ(header_fields({{"Referer", "https://x.org/?a=1,2"}, {"User-Agent", "K/1"}}),
              QStringLiteral("Referer: https://x.org/?a=1\\,2,User-Agent: K/1"));
    // No headers give an empty text, which is a valid result; nullopt means that the list was
    // refused.
    EXPECT_EQ(header_fields({}), QString());
    // A trailing backslash would escape the comma put before a following header and merge the two,
    // so it is refused even on the last one.
    EXPECT_EQ(header_fields({{"X-A", "ends with \\"}}), std::nullopt);
    EXPECT_EQ(header_fields({{"X-A", "a\r\nB: c"}}), std::nullopt);
}

TEST(PlayerTexts, FiltersSecondsAndLanguages) {
    using namespace mpv_texts;
    EXPECT_EQ(seconds3(milliseconds(-250)), QStringLiteral("-0.250"));
    // The seconds are rounded to three decimals, not cut: 1.234567 becomes 1.235.
    EXPECT_EQ(seconds3(microseconds(1234567)), QStringLiteral("1.235"));
    // Both a wrong number of bands and six flat ones give no chain, so no equalizer filter is
    // added for either.
    EXPECT_EQ(equalizer_chain(std::vector<double>{1, 2, 3, 4, 5}), std::nullopt);
    EXPECT_EQ(equalizer_chain(std::vector<double>(6, 0.0)), std::nullopt);
    // One gain other than zero is enough for all six bands to be written, the flat ones included.
    const auto chain = equalizer_chain(std::vector<double>{3, 0, 0, 0, 0, -2});
    EXPECT_EQ(audio_filters(chain, false),
              QStringLiteral("lavfi=[equalizer=f=60:t=o:w=2:g=3.0,equalizer=f=230:t=o:w=1.3:g=0.0,"
                             "equalizer=f=910:t=o:w=1.3:g=0.0,equalizer=f=3600:t=o:w=1.3:g=0.0,"
                             "equalizer=f=7000:t=o:w=1.3:g=0.0,equalizer=f=14000:t=o:w=2:g=-2.0]"));
    // A gain of 20 is limited to 12. Only the first band's text is compared here, so the limit for
    // the -30 in the last band is not covered.
    EXPECT_EQ(equalizer_chain(std::vector<double>{20, 0, 0, 0, 0, -30})->section(',', 0, 0), QStringLiteral("equalizer=f=60:t=o:w=2:g=12.0"));
    // The second argument adds its own fixed pair of filters, with or without an equalizer chain.
    EXPECT_EQ(audio_filters(std::nullopt, true),
              QStringLiteral("lavfi=[equalizer=f=120:t=o:w=2:g=-6,equalizer=f=3000:t=o:w=1.2:g=5]"));
    EXPECT_EQ(audio_filters(std::nullopt, false), QString());
    // A language in the table is followed by its three-letter codes; one without an entry, such as
    // "sv", passes through unchanged.
    EXPECT_EQ(subtitle_languages(QStringLiteral("fr")), QStringLiteral("fr,fre,fra"));
    EXPECT_EQ(subtitle_languages(QStringLiteral("sv")), QStringLiteral("sv"));
    EXPECT_EQ(subtitle_languages(std::nullopt), QString());
}

// The scheme alone does not decide: a file address must not name a host, and an http address must
// have one. The upper-case row passes because QUrl lowers the scheme while parsing.
TEST(Schemes, OnlyFileHttpAndHttps) {
    struct Row { const char* address; bool ok; };
    const Row rows[] = {{"file:///music/a.flac", true}, {"http://127.0.0.1:8000/a.mp3", true},
                        {"HTTPS://example.org/a", true}, {"ftp://example.org/a.mp3", false},
                        {"av://lavfi:sine", false},      {"ytdl://abc", false},
                        {"data:audio/mp3;base64,AAAA", false}, {"file://server/share/a.mp3", false},
                        {"/music/a.flac", false},        {"http:///nohost", false}};
    for (const Row& r : rows) EXPECT_EQ(mpv_texts::scheme_allowed(QUrl(QString::fromUtf8(r.address))), r.ok) << r.address;
}

}  // namespace
}  // namespace kestova::engine

// A player failure reads as a sentence the error views can sort, never as the player's own terms
// ("something happened", "loading failed"); a missing or unreadable file decides over the code.
TEST(MpvTexts, PlayerFailuresReadAsSentences) {
    namespace mpv_texts = kestova::engine::mpv_texts;
    using mpv_texts::FileState;
    struct Row {
        int error;
        FileState file;
        const char* text;
    };
    const Row rows[] = {
        {MPV_ERROR_GENERIC, FileState::present, "the player stopped with an unexpected failure"},
        {MPV_ERROR_LOADING_FAILED, FileState::present, "the file could not be opened"},
        {MPV_ERROR_LOADING_FAILED, FileState::missing, "no such file: the file is not there any more"},
        {MPV_ERROR_GENERIC, FileState::unreadable, "permission denied: the file cannot be read"},
        {MPV_ERROR_NOTHING_TO_PLAY, FileState::notLocal, "no sound and no picture could be decoded: unsupported codec"},
        {MPV_ERROR_UNKNOWN_FORMAT, FileState::present, "unrecognized file format"},
        {MPV_ERROR_AO_INIT_FAILED, FileState::present, "the sound output could not be opened"},
    };
    for (const Row& r : rows) {
        const QString text = mpv_texts::failure_text(r.error, r.file);
        EXPECT_EQ(text, QString::fromUtf8(r.text)) << r.error;
        // For this code the expected sentence is libmpv's own text, so the check that the two
        // differ cannot apply to it.
        if (r.error != MPV_ERROR_UNKNOWN_FORMAT) {
            EXPECT_NE(text, QString::fromUtf8(mpv_error_string(r.error))) << r.error;
        }
    }
}
