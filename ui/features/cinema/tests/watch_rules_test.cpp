// The watch screen's rules: texts of its controls, menus and technical line, skips, gestures,
// aspect cycle, loop texts, layouts and keys.
#include <gtest/gtest.h>

#include "kestova/cinema/watch_rules.hpp"

using namespace kestova;
using namespace kestova::cinema;
using std::chrono::seconds;

namespace {
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }

// Title, language and codec can each be absent, and the label, code and technical line tests use
// that to reach their fallbacks.
engine::TrackInfo track(const char* id, std::optional<QString> title, std::optional<QString> lang,
                        std::optional<QString> codec) {
    return engine::TrackInfo{QString::fromLatin1(id), std::move(title), std::move(lang), std::move(codec)};
}
}  // namespace

TEST(WatchTexts, SpeedLabelsAndDelays) {
    // The decimal comma is fixed, since speedLabel takes no language. At most two decimals are
    // kept and trailing zeros go: 1.5 gives 1,5 and 0.333 gives 0,33. The texts need fromUtf8
    // because of the × sign.
    const std::pair<double, const char*> speeds[] = {{1, "1×"},       {2, "2×"},       {1.25, "1,25×"}, {1.5, "1,5×"},
                                                     {0.75, "0,75×"}, {1.1, "1,1×"},   {0.333, "0,33×"}};
    for (const auto& [speed, text] : speeds) EXPECT_EQ(speedLabel(speed), QString::fromUtf8(text)) << speed;

    struct Delay {
        int ms;
        l10n::Language lang;
        const char* text;
    };
    // At least one decimal is kept, so 0 is 0.0, and more are added only when needed, as in 1250
    // ms = +1.25. Zero carries no sign. The separator follows the language: a comma in French, a
    // point in English and Malagasy.
    const Delay delays[] = {{0, l10n::Language::en, "0.0 s"},   {200, l10n::Language::en, "+0.2 s"},
                            {-1500, l10n::Language::en, "-1.5 s"}, {-1500, l10n::Language::fr, "-1,5 s"},
                            {1200, l10n::Language::fr, "+1,2 s"}, {1250, l10n::Language::mg, "+1.25 s"},
                            {-50, l10n::Language::en, "-0.05 s"}};
    for (const auto& d : delays) EXPECT_EQ(signed_ms(d.ms, d.lang), QString::fromLatin1(d.text)) << d.ms;

    // Audio sync stays in whole milliseconds with the same sign rule, so it needs no language.
    EXPECT_EQ(audio_sync_text(0), QStringLiteral("0 ms"));
    EXPECT_EQ(audio_sync_text(50), QStringLiteral("+50 ms"));
    EXPECT_EQ(audio_sync_text(-250), QStringLiteral("-250 ms"));
}

TEST(WatchTexts, TrackLabelsAndSubtitleCode) {
    // Title and language are joined and the codec is left out. The codec shows when both are
    // absent, and the track id is the last resort.
    EXPECT_EQ(track_row_label(track("1", QStringLiteral("Commentary"), QStringLiteral("eng"), QStringLiteral("aac"))),
              QStringLiteral("Commentary · eng"));
    EXPECT_EQ(track_row_label(track("3", std::nullopt, std::nullopt, QStringLiteral("subrip"))), QStringLiteral("subrip"));
    // An empty language string counts as absent, just like nullopt; otherwise the label would be
    // blank.
    EXPECT_EQ(track_row_label(track("4", std::nullopt, QString(), std::nullopt)), QStringLiteral("Piste 4"));

    engine::PlaybackSnapshot s;
    s.subtitleTracks = {track("1", std::nullopt, QStringLiteral("pt_BR"), std::nullopt),
                        track("2", std::nullopt, QStringLiteral("fr-CA"), std::nullopt), track("3", std::nullopt, std::nullopt, std::nullopt)};
    EXPECT_EQ(subtitle_code(s), QString());  // subtitles off
    // Only the part before "_" or "-" is used, in upper case: pt_BR gives PT and fr-CA gives FR. A
    // selected track without a language gives an empty code, the same as subtitles off.
    s.selectedSubtitle = QStringLiteral("1");
    EXPECT_EQ(subtitle_code(s), QStringLiteral("PT"));
    s.selectedSubtitle = QStringLiteral("2");
    EXPECT_EQ(subtitle_code(s), QStringLiteral("FR"));
    s.selectedSubtitle = QStringLiteral("3");
    EXPECT_EQ(subtitle_code(s), QString());
}

TEST(WatchTexts, TechnicalLine) {
    playback::QueueEntry film;
    film.source = engine::MediaSource::file(QStringLiteral("/films/Film.mkv"));
    engine::PlaybackSnapshot s;
    s.videoSize = engine::VideoSize{1920, 1080};
    s.audioTracks = {track("1", std::nullopt, QStringLiteral("fre"), QStringLiteral("eac3")),
                     track("2", std::nullopt, QStringLiteral("eng"), QStringLiteral("aac"))};
    // The codec shown is that of the selected track, so track 1 gives EAC3 although an AAC track
    // is also present. Both tracks still count in "2 tracks".
    s.selectedAudio = QStringLiteral("1");
    s.subtitleTracks = {track("1", {}, {}, {}), track("2", {}, {}, {}), track("3", {}, {}, {})};
    // The first part is the file's extension in upper case and the second is the picture height,
    // 1080 of 1920x1080. The counts change their word order with the language.
    EXPECT_EQ(techLine(en(), s, &film), QStringLiteral("MKV · 1080p · EAC3 · 2 tracks · 3 subs"));
    EXPECT_EQ(techLine(fr(), s, &film), QStringLiteral("MKV · 1080p · EAC3 · 2 pistes · 3 ST"));
    EXPECT_EQ(techLine(mg(), s, &film), QStringLiteral("MKV · 1080p · EAC3 · Lalan-peo 2 · Dikanteny 3"));

    playback::QueueEntry backup;
    backup.source = engine::MediaSource::file(QStringLiteral("/films/archive.backup"));
    engine::PlaybackSnapshot bare;
    // With an empty snapshot only the file name could add something, and the extension "backup" is
    // not shown as a container. A null entry is accepted and gives the same empty line.
    EXPECT_EQ(techLine(en(), bare, &backup), QString());
    EXPECT_EQ(techLine(en(), bare, nullptr), QString());
}

TEST(WatchTexts, ChapterStartsToTheNearestSecond) {
    using std::chrono::microseconds;
    // Rounding comes before the split into fields, so it carries: 59.6 s becomes 1:00 and 3599.7 s
    // becomes 1:00:00. Cutting would turn 299.993 s into 4:59. A start just below zero shows as
    // 0:00, without a sign.
    const std::pair<int64_t, const char*> cases[] = {
        {299'993'000, "5:00"},   // set at 5:00, counted from a first timestamp 7 ms in
        {300'000'000, "5:00"},   {300'499'000, "5:00"}, {59'600'000, "1:00"},
        {0, "0:00"},             {-3'000, "0:00"},      {3'599'700'000, "1:00:00"},
    };
    for (const auto& [us, text] : cases) EXPECT_EQ(chapter_clock(microseconds(us)), QString::fromLatin1(text)) << us;
}

TEST(WatchRules, SkipTargetsAreClamped) {
    struct Case {
        int at, duration, delta, target;
    };
    // 4 - 10 is held at 0 and 95 + 10 at the length, 100. A duration of 0 means the length is
    // unknown and sets no upper limit, so 50 + 10 stays 60 and is not pulled back to 0. The lower
    // limit holds there too.
    const Case cases[] = {{4, 100, -10, 0}, {95, 100, 10, 100}, {50, 100, 10, 60}, {50, 0, 10, 60}, {50, 0, -60, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(skip_target(seconds(c.at), seconds(c.duration), seconds(c.delta)), seconds(c.target)) << c.at << " " << c.delta;
}

TEST(WatchRules, DoubleTapsByThirdsAddUpInOneDirection) {
    // For a width of 300 the outer thirds skip by 10 s. Both borders, 100 and 200, belong to the
    // middle third, which returns 0 for no skip.
    EXPECT_EQ(double_tap_step(10, 300), -10);
    EXPECT_EQ(double_tap_step(100, 300), 0);  // exactly one third
    EXPECT_EQ(double_tap_step(200, 300), 0);  // exactly two thirds
    EXPECT_EQ(double_tap_step(250, 300), 10);

    int sum = 0;
    QStringList bubbles;
    // Steps in one direction add up to -30. The first step the other way starts again from itself,
    // so the bubble reads +10 and not -20. The bubbles use the true minus sign, while the delay
    // texts above use a plain hyphen.
    for (int step : {-10, -10, -10, 10, 10}) {
        sum = next_skip_sum(sum, step);
        bubbles << skip_bubble(sum);
    }
    EXPECT_EQ(bubbles, QStringList({QStringLiteral("−10 s"), QStringLiteral("−20 s"), QStringLiteral("−30 s"),
                                    QStringLiteral("+10 s"), QStringLiteral("+20 s")}));

    // Scales near 1 decide nothing, so a slight change in finger distance during another gesture
    // has no effect. The limits lie between 1.15 and 1.2 for growing and between 0.8 and 0.87 for
    // shrinking.
    EXPECT_EQ(pinch_decision(1.0), 0);
    EXPECT_EQ(pinch_decision(1.15), 0);
    EXPECT_EQ(pinch_decision(0.87), 0);
    EXPECT_EQ(pinch_decision(1.2), 1);
    EXPECT_EQ(pinch_decision(0.8), -1);
}

TEST(WatchRules, AspectCycleAndLoopTexts) {
    std::optional<QString> aspect;
    QStringList seen;
    // nullopt stands for Auto, so the cycle both starts and ends there, and five steps cover it
    // once.
    for (int i = 0; i < 5; ++i) {
        aspect = next_aspect(aspect);
        seen << aspect.value_or(QStringLiteral("Auto"));
    }
    EXPECT_EQ(seen, QStringList({"16:9", "4:3", "21:9", "1:1", "Auto"}));
    // A ratio from outside the cycle has no successor, so the next step falls back to Auto.
    EXPECT_EQ(next_aspect(QStringLiteral("2.39:1")), std::nullopt);
    EXPECT_DOUBLE_EQ(*aspect_ratio_of(QStringLiteral("21:9")), 7.0 / 3.0);
    EXPECT_FALSE(aspect_ratio_of(QStringLiteral("5:4")));

    // The loop points are microseconds, hence the conversion. 3660 s is shown as 1:01:00.
    const auto a = std::optional(std::chrono::microseconds(seconds(10))), b = std::optional(std::chrono::microseconds(seconds(3660)));
    EXPECT_EQ(loop_value(en(), std::nullopt, std::nullopt), QStringLiteral("Off"));
    EXPECT_EQ(loop_value(fr(), std::nullopt, std::nullopt), QStringLiteral("Désactivée"));
    // With only A set, the value names A and the caption asks for B. The range with the arrow
    // needs both points.
    EXPECT_EQ(loop_value(fr(), a, std::nullopt), QStringLiteral("A à 0:10"));
    EXPECT_EQ(loop_value(en(), a, b), QStringLiteral("0:10 → 1:01:00"));
    EXPECT_EQ(loop_caption(en(), a, std::nullopt), QStringLiteral("Tap to set B: the A–B part repeats."));

    // The index counts from zero, so 2 is named chapter 3. The built name stands in for a title
    // the chapter doesn't have.
    EXPECT_EQ(chapter_title(fr(), engine::ChapterInfo{}, 2), QStringLiteral("Chapitres 3"));
    EXPECT_EQ(chapter_title(mg(), engine::ChapterInfo{}, 0), QStringLiteral("Toko 1"));
    // No decoder name means software decoding. A name is trimmed and upper-cased, so "vaapi "
    // gives VAAPI.
    EXPECT_EQ(decoder_value(en(), std::nullopt), QStringLiteral("Software"));
    EXPECT_EQ(decoder_value(fr(), QStringLiteral("vaapi ")), QStringLiteral("Auto (VAAPI)"));
}

TEST(WatchRules, LayoutsAndKeys) {
    EXPECT_FALSE(overlay_layout(true, false));
    EXPECT_TRUE(overlay_layout(true, true));
    EXPECT_TRUE(overlay_layout(false, false));
    // The limit of 1100 is inclusive. The first flag being false or the second being true keeps
    // the panel hidden even at 1400.
    EXPECT_FALSE(side_panel_shown(true, false, 1099));
    EXPECT_TRUE(side_panel_shown(true, false, 1100));
    EXPECT_FALSE(side_panel_shown(true, true, 1400));
    EXPECT_FALSE(side_panel_shown(false, false, 1400));

    using B = WatchKeyInput::Bound;
    struct Case {
        B bound;
        bool repeat;
        WatchKey key;
    };
    // Holding a key must not flip fullscreen or step through tracks over and over, so repeats of
    // those are swallowed: consumed without an action. Frame stepping is the exception and goes on
    // while the key is held. A key bound to something else is swallowed too, while an unbound key
    // gives none.
    const Case cases[] = {{B::fullscreen, false, WatchKey::fullscreen}, {B::fullscreen, true, WatchKey::swallowed},
                          {B::subtitles, false, WatchKey::subtitles},   {B::subtitles, true, WatchKey::swallowed},
                          {B::audioTrack, false, WatchKey::audio},      {B::audioTrack, true, WatchKey::swallowed},
                          {B::frameStep, false, WatchKey::frameStep},   {B::frameStep, true, WatchKey::frameStep},
                          {B::other, false, WatchKey::swallowed},       {B::none, false, WatchKey::none}};
    for (const auto& c : cases) EXPECT_EQ(watch_key({c.bound, c.repeat}), c.key) << int(c.bound) << c.repeat;
    EXPECT_EQ(speed_index(1.1), std::nullopt);
    // The lookup allows a small difference, so 2.005 still finds the step at index 5. 1.1 is too
    // far from any step and gives nothing.
    EXPECT_EQ(speed_index(2.005), 5);
}
