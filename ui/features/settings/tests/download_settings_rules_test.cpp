// The downloads section's rules: the values sent with one changed preference, the subtitles
// language, the menus' values and the texts that follow the core's answers.
#include "kestova/settings/download_settings_rules.hpp"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::settings;

namespace {
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }
// A stand-alone size formatter passed to the rules, so the expected texts don't depend on the
// application's own. The division drops the remainder: 3145728 / 1048576 gives "3 MB" and 83886080
// gives "80 MB".
QString size(uint64_t n) { return QString::number(n / 1048576) + QStringLiteral(" MB"); }
}  // namespace

// With the option on, fr and en map to themselves while mg falls back to "en". With it off, the
// interface language no longer decides.
TEST(DownloadSettingsRules, SubtitlesFollowTheInterfaceLanguage) {
    EXPECT_EQ(subtitlesFor(true, l10n::Language::fr), "fr");
    EXPECT_EQ(subtitlesFor(true, l10n::Language::en), "en");
    EXPECT_EQ(subtitlesFor(true, l10n::Language::mg), "en");
    EXPECT_EQ(subtitlesFor(false, l10n::Language::fr), "");
}

TEST(DownloadSettingsRules, MenusCarryTheCoresValues) {
    const auto speeds = speedChoices(en(), size);
    // Has to be an ASSERT: the checks below index up to speeds[5], which would read past the end
    // of a shorter list.
    ASSERT_EQ(speeds.size(), 6u);
    EXPECT_EQ(speeds[0].value, "0");
    EXPECT_EQ(speeds[0].text, "Unlimited");
    // Values are byte counts written as text, here 2 * 1048576 = "2097152", while the visible text
    // goes through the size formatter.
    EXPECT_EQ(speeds[2].value, QString::number(2ull * 1048576));
    EXPECT_EQ(speeds[5].text, "20 MB");
    EXPECT_EQ(videoHeightChoices().front().text, "2160p · 4K");
    EXPECT_EQ(audioChoices().back().value, "flac");
    EXPECT_EQ(resourceModeChoices(fr())[0].text, "Éco");
}

// The two counts choose their plural forms independently, so 1 and 3 in the same sentence need
// "download" and "conversions".
TEST(DownloadSettingsRules, ResourceLineCountsDownloadsAndConversions) {
    api::GetSettings s;
    s.maxDownloads = 1;
    s.parallelJobs = 3;
    EXPECT_EQ(resourceDescription(en(), s), "1 simultaneous download, 3 conversions at a time.");
    EXPECT_EQ(resourceDescription(fr(), s), "1 téléchargement simultané, 3 conversions à la fois.");
    EXPECT_EQ(resourceDescription(mg(), s), "Fisintonana 1 miaraka, famadihana 3 miaraka.");
    // Zero takes the singular in French, unlike in English, so a plain "not equal to 1" test would
    // fail here.
    s.maxDownloads = 0;
    s.parallelJobs = 1;
    EXPECT_EQ(resourceDescription(fr(), s), "0 téléchargement simultané, 1 conversion à la fois.");
}

TEST(DownloadSettingsRules, ToolRowsDescribeWhatTheUserGets) {
    // The rows cover both tools with the two trailing flags in different states. With the first
    // flag set, the download size gives way to the update note for yt_dlp and to nothing for
    // ffmpeg. Empty parts disappear together with their separator, so a row with only a version
    // has no doubled dots.
    struct Case {
        api::ToolStatus tool;
        const char* shown;
    } cases[] = {
        {{"yt_dlp", "yt-dlp", "2023.03.04", "Unlicense", 3145728, true, false}, "2023.03.04 · Unlicense · updates automatically"},
        {{"yt_dlp", "yt-dlp", "2023.03.04", "Unlicense", 3145728, false, false}, "2023.03.04 · Unlicense · 3 MB download"},
        {{"ffmpeg", "FFmpeg", "5.1", "LGPL", 83886080, false, false}, "5.1 · LGPL · 80 MB download"},
        {{"ffmpeg", "FFmpeg", "5.1", "LGPL", 83886080, true, true}, "5.1 · LGPL"},
        // A needed tool this build has no copy of: nothing known, nothing to download.
        {{"yt_dlp", "yt-dlp", "", "", 0, false, false}, ""},
        {{"ffmpeg", "FFmpeg", "", "", 0, false, false}, ""},
        // The extractor an update made active in its place.
        {{"yt_dlp", "yt-dlp", "2099.01.01", "", 0, true, false}, "2099.01.01 · updates automatically"},
    };
    for (const Case& c : cases) EXPECT_EQ(toolDescription(en(), c.tool, size), c.shown) << c.tool.id;
    // The flag picks the sentence: true reports a new version and false says the present one is
    // current. Both name the version.
    EXPECT_EQ(extractorUpdateText(en(), {true, "2024.01.01"}), "yt-dlp updated to 2024.01.01 · signature verified");
    EXPECT_EQ(extractorUpdateText(fr(), {false, "2023.03.04"}), "yt-dlp est à jour (2023.03.04)");
}

// A build without the extractor's signer key answers every update "updates are not available in
// this build": the toast says so instead of asking to try again; any other failure still does.
TEST(DownloadSettingsRules, AFailedExtractorUpdateTellsABuildWithoutUpdatesFromAPassingFailure) {
    // Both messages begin with "CoreError(unsupported source:", so that prefix can't tell them
    // apart; the rule has to recognise the part after it.
    const QString unavailable = QStringLiteral("CoreError(unsupported source: updates are not available in this build)");
    const QString rejected = QStringLiteral("CoreError(unsupported source: the yt-dlp update was rejected: bad signature)");
    struct Case {
        const l10n::L10n& texts;
        QString failure;
        const char* shown;
    } cases[] = {
        {en(), unavailable, "yt-dlp updates are not available in this build."},
        {fr(), unavailable, "Les mises à jour de yt-dlp ne sont pas disponibles dans cette version."},
        {mg(), unavailable, "Tsy misy fanavaozana ny yt-dlp amin'ity kinova ity."},
        {en(), rejected, "yt-dlp could not be updated. Try again later."},
        {fr(), QStringLiteral("network error: timed out"), "La mise à jour de yt-dlp n’a pas pu se faire. Réessayez plus tard."},
        {mg(), QString(), "Tsy vita ny fanavaozana ny yt-dlp. Andramo indray any aoriana."},
    };
    // The last row has an empty failure text and still gets the general "try again" sentence, so a
    // missing reason isn't taken for a build without updates.
    for (const Case& c : cases) EXPECT_EQ(extractorUpdateFailureText(c.texts, c.failure), c.shown) << c.failure.toStdString();
}
