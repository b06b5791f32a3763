// A web playlist's choice: counts, selection, tabs and the request it sends.
#include <gtest/gtest.h>

#include "kestova/downloads/playlist_choice.hpp"
#include "kestova/downloads/tools_prompt_rules.hpp"

namespace kestova::downloads {
namespace {

using l10n::Language;
using l10n::lookup_l10n;

// Bound during static initialization, so lookup_l10n has to work before main starts.
const l10n::L10n& EN = lookup_l10n(Language::en);
const l10n::L10n& FR = lookup_l10n(Language::fr);

api::FormatOffer offer(std::string id, std::string label, std::string ext = "mp4") {
    api::FormatOffer o;
    o.id = std::move(id);
    o.label = std::move(label);
    o.extension = std::move(ext);
    return o;
}

// One entry per flag, with 1-based indexes as the choice and the request use them. An unavailable
// entry is one without a URL. The second entry always has an empty title, to exercise the
// substitute title.
api::WebPlaylist playlist(std::vector<bool> available) {
    api::WebPlaylist p;
    p.title = "Mix / 2024";
    p.sourceHost = "example.com";
    for (std::size_t i = 0; i < available.size(); ++i) {
        api::WebPlaylistEntry e;
        e.index = static_cast<uint32_t>(i + 1);
        if (available[i]) e.url = "https://example.com/v/" + std::to_string(i + 1);
        e.title = i == 1 ? "" : "Entry " + std::to_string(i + 1);
        p.entries.push_back(e);
    }
    p.videoOffers = {offer("v1080", "1080p · MP4"), offer("v720", "720p · MP4")};
    p.audioOffers = {offer("a320", "MP3 · 320 kbps", "mp3"), offer("a128", "MP3 · 128 kbps", "mp3")};
    return p;
}

TEST(PlaylistChoice, CountText) {
    api::WebPlaylist p = playlist(std::vector<bool>(200, true));
    p.truncated = true;
    // "of 350" appears only when the count is known and larger than the 200 entries held; no
    // count, or a count of 200, gives the short form.
    p.count = 350;
    EXPECT_EQ(playlist_count_text(EN, p), QStringLiteral("First 200 of 350"));
    p.count.reset();
    EXPECT_EQ(playlist_count_text(EN, p), QStringLiteral("First 200 items"));
    p.count = 200;
    EXPECT_EQ(playlist_count_text(EN, p), QStringLiteral("First 200 items"));
    // Without a count the entries are counted, unavailable ones included.
    api::WebPlaylist small = playlist({true, true, false});
    EXPECT_EQ(playlist_count_text(EN, small), QStringLiteral("3 items"));
    // A given count takes precedence over the three entries, and 1 selects the singular.
    small.count = 1;
    EXPECT_EQ(playlist_count_text(EN, small), QStringLiteral("1 item"));
    EXPECT_EQ(playlist_count_text(FR, small), QStringLiteral("1 élément"));
}

TEST(PlaylistChoice, SelectionKeepsUnavailableEntriesOut) {
    // "playlist" names neither tab, so the choice falls back to video.
    PlaylistChoice c(playlist({true, false, true}), QStringLiteral("playlist"));
    EXPECT_EQ(c.tab(), QStringLiteral("video"));
    EXPECT_EQ(c.available(), 2u);
    // Everything available starts out chosen, and allChosen measures against the available
    // entries: 2 of 2 here, not 2 of 3.
    EXPECT_TRUE(c.allChosen());
    c.toggle(2);  // unavailable: stays out
    EXPECT_FALSE(c.isChosen(2));
    c.toggle(1);
    c.toggle(3);
    EXPECT_EQ(c.chosenCount(), 0u);
    EXPECT_FALSE(c.canStart(std::nullopt));
    // With nothing chosen the label carries no number, rather than "0 items".
    EXPECT_EQ(playlist_start_label(EN, c.chosenCount(), false), QStringLiteral("Download"));
    EXPECT_EQ(playlist_start_label(FR, 0, false), QStringLiteral("Télécharger"));
    EXPECT_EQ(playlist_start_label(EN, 1, false), QStringLiteral("Download 1 item"));
    EXPECT_EQ(playlist_start_label(EN, 2, false), QStringLiteral("Download 2 items"));
    EXPECT_EQ(playlist_start_label(EN, 2, true), QStringLiteral("Preparing…"));
    c.selectAll(true);
    EXPECT_EQ(c.chosenCount(), 2u);
    EXPECT_FALSE(c.isChosen(2));

    // Zero chosen equals zero available here, so allChosen needs more than a comparison of the two
    // counts.
    PlaylistChoice none(playlist({false, false}), QStringLiteral("video"));
    EXPECT_EQ(none.chosenCount(), 0u);
    EXPECT_FALSE(none.allChosen());  // so the link reads "Select all"
    EXPECT_FALSE(none.canStart(std::nullopt));
}

TEST(PlaylistChoice, EachTabKeepsItsPick) {
    // These settings would lead to 1080p for video, so getting "v720" below can only come from the
    // pick.
    api::GetSettings s;
    s.defaultAudio = "mp3-128";
    s.defaultVideoHeight = 1080;
    PlaylistChoice c(playlist({true}), QStringLiteral("video"));
    c.pick("v720");
    EXPECT_EQ(c.format(s)->id, "v720");
    c.setTab(QStringLiteral("audio"));
    EXPECT_EQ(c.format(s)->id, "a128");  // from the saved audio choice
    c.setTab(QStringLiteral("video"));
    // The pick made before the detour through the audio tab is still there.
    EXPECT_EQ(c.format(s)->id, "v720");
    EXPECT_EQ(PlaylistChoice(playlist({true}), QStringLiteral("audio")).tab(), QStringLiteral("audio"));

    api::WebPlaylist empty = playlist({true});
    // The one entry is chosen, but without an offer there is no format and so nothing to start.
    empty.videoOffers.clear();
    PlaylistChoice noOffers(empty, QStringLiteral("video"));
    EXPECT_FALSE(noOffers.format(s));
    EXPECT_FALSE(noOffers.canStart(s));
}

TEST(PlaylistChoice, RequestHoldsTheChosenEntriesInOrder) {
    PlaylistChoice c(playlist({true, true, true}), QStringLiteral("audio"));
    // All entries start chosen, so this toggle removes the third and leaves 1 and 2.
    c.toggle(3);
    c.setInFolder(false);
    c.pick("a320");
    // No settings are passed: the explicit pick is enough to settle the format.
    const auto r = c.request(FR, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, "Mix / 2024");
    EXPECT_TRUE(r->audio);
    EXPECT_FALSE(r->inFolder);
    EXPECT_EQ(r->formatId, "a320");
    EXPECT_EQ(r->formatLabel, "MP3 · 320 kbps");
    EXPECT_EQ(r->extension, "mp3");
    ASSERT_EQ(r->picks.size(), 2u);
    EXPECT_EQ(r->picks[0].index, 1u);
    EXPECT_EQ(r->picks[1].index, 2u);
    EXPECT_EQ(r->picks[1].title, "Élément 2");  // an empty title in the user's language
    EXPECT_EQ(entry_title(EN, c.playlist().entries[1]), QStringLiteral("Item 2"));
}

TEST(PlaylistChoice, ToastTexts) {
    EXPECT_EQ(playlist_added_text(EN, 1), QStringLiteral("1 download added to the queue"));
    EXPECT_EQ(playlist_added_text(EN, 3), QStringLiteral("3 downloads added to the queue"));
    // The code is recognised behind the call's name; a message without a known code gets the
    // general text.
    EXPECT_EQ(playlist_refused_text(EN, "getStartPlaylist: queue_full"),
              QStringLiteral("The queue is full. Finish or remove some downloads, then try again."));
    EXPECT_EQ(playlist_refused_text(EN, "too many entries"), QStringLiteral("The playlist could not be added. Try again."));
    api::WebPlaylist p = playlist({true});
    // An uploader that merely repeats the host is shown once.
    p.uploader = "example.com";
    EXPECT_EQ(playlist_info_line(p), QStringLiteral("example.com"));
    p.uploader = "Chan";
    EXPECT_EQ(playlist_info_line(p), QStringLiteral("example.com · Chan"));
}

TEST(ToolsPrompt, MissingToolsProgressAndButton) {
    api::ToolStatus ytdlp{"yt_dlp", "yt-dlp", "2024.1", "Unlicense", 3u * 1048576, false, false};
    api::ToolStatus ffmpeg{"ffmpeg", "FFmpeg", "7.0", "LGPL", 80u * 1048576, false, false};
    // The first of the two flags is what sets this tool apart: it keeps QuickJS out of the missing
    // tools and their size, leaving 3 + 80 = 83 MB.
    api::ToolStatus quickjs{"quickjs", "QuickJS", "1", "MIT", 1u * 1048576, true, false};
    const std::vector<api::ToolStatus> tools = {ytdlp, ffmpeg, quickjs};
    ASSERT_EQ(missing_tools(tools).size(), 2u);
    EXPECT_EQ(missing_size(tools), 83u * 1048576);
    EXPECT_EQ(tools_button_label(EN, tools, false), QStringLiteral("Download tools · 83 MB"));
    EXPECT_EQ(tools_button_label(EN, tools, true), QStringLiteral("Downloading…"));
    EXPECT_EQ(tools_button_label(EN, {quickjs}, false), QStringLiteral("Download tools · 0 B"));

    // Keyed by the tool's display name, not its id, with bytes done and total as the value.
    const ToolProgress progress = {{"FFmpeg", {20 * 1048576, 80 * 1048576}}, {"yt-dlp", {5, 0}}};
    EXPECT_EQ(tool_size_text(FR, ffmpeg, progress), QStringLiteral("20 Mo sur 80 Mo"));
    EXPECT_DOUBLE_EQ(tool_fraction(ffmpeg, progress), 0.25);
    // A total of 0 must not be divided by, so the fraction stays 0 although 5 bytes have arrived.
    EXPECT_DOUBLE_EQ(tool_fraction(ytdlp, progress), 0.0);  // total not known yet
    // A tool without a progress entry shows its plain size.
    EXPECT_EQ(tool_size_text(EN, quickjs, progress), QStringLiteral("1 MB"));
    EXPECT_DOUBLE_EQ(tool_fraction(quickjs, progress), 0.0);
    EXPECT_EQ(tool_caption(ffmpeg), QStringLiteral("7.0 · LGPL"));
}

// A needed tool that this build has no copy of comes without version, licence or size: its line
// shows its name alone, not a lone separator or a download of nothing.
TEST(ToolsPrompt, AToolWithoutARecordShowsNoEmptyParts) {
    const api::ToolStatus unknown{"yt_dlp", "yt-dlp", "", "", 0, false, false};
    // The caption joins version and licence only when both are there; a size of 0 gives an empty
    // text, not "0 B".
    struct Case {
        api::ToolStatus tool;
        const char* caption;
        const char* size;
    } cases[] = {
        {unknown, "", ""},
        {{"yt_dlp", "yt-dlp", "2099.01.01", "", 0, false, false}, "2099.01.01", ""},
        {{"ffmpeg", "FFmpeg", "", "LGPL", 1048576, false, false}, "LGPL", "1 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tool_caption(c.tool), QString::fromUtf8(c.caption)) << c.tool.version;
        EXPECT_EQ(tool_size_text(EN, c.tool, {}), QString::fromUtf8(c.size)) << c.tool.version;
    }
    // Having no version or size doesn't hide the tool: it still counts as missing.
    ASSERT_EQ(missing_tools({unknown}).size(), 1u);
}

}  // namespace
}  // namespace kestova::downloads
