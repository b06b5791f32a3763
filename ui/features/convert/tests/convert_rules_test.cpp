// The converter's vocabulary and rules: categories of paths, the texts of picks and jobs, the
// footer's texts, cut times, the picker's start, tabs, search and placement.
#include <gtest/gtest.h>

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QGuiApplication>

#include "kestova/convert/convert_data.hpp"
#include "kestova/convert/convert_picker.hpp"
#include "kestova/convert/convert_rail.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace {

using namespace kestova::convert;
namespace l10n = kestova::l10n;
namespace api = kestova::api;
using C = ConvertCategory;

// These accessors name the language outright, so the tests that use them do not depend on the
// language main sets for the whole program.
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }

// Builds the pick of a plain output format: the false marks it as no tool (join and cut carry
// true), the preset is found by its id within that format, and no device is set.
ConvertPick pick(C c, const char* format, const char* preset) {
    return {{c, format, false}, preset_of(format, preset), std::nullopt};
}
// Looks a device pick up by its name and returns a copy of it.
ConvertPick device(const char* name) {
    for (const ConvertPick& p : convert_devices())
        if (p.device == QString::fromLatin1(name)) return p;
    // An unknown name gives an empty pick, so a misspelt device shows up as a failed comparison in
    // the test that uses it.
    return {};
}

TEST(ConvertData, CategoryOfAPath) {
    const std::pair<const char*, std::optional<C>> cases[] = {
        {"D:\\Clips\\Holiday.MKV", C::video}, {"song.flac", C::audio}, {"scan.HEIC", C::image},
        {"clip.gif", C::video},  // gif is video first
        {"clip.webm", C::video}, {"noextension", std::nullopt}, {"C:\\Music.old\\clip", std::nullopt},
        {"notes.txt", std::nullopt},
    };
    // The extension decides, in either letter case, and only the one of the last path part: in
    // C:\Music.old\clip the dot belongs to the folder, so the path has no category. The path is
    // printed on failure because the loop hides which row failed.
    for (const auto& [path, kind] : cases) EXPECT_EQ(convert_kind_of(path), kind) << path;
    // An audio tool takes the video containers too.
    EXPECT_TRUE(accepts_path(C::audio, "a.mp4"));
    // The video containers are an extra for audio only; an image tool refuses them.
    EXPECT_FALSE(accepts_path(C::image, "a.mp4"));
}

TEST(ConvertData, TitlesAndSecondLinesOfPicks) {
    // An empty sub means that the pick has no second line, as for JPG in high quality.
    struct Case { ConvertPick pick; const char* title; const char* sub; };
    const Case cases[] = {
        {pick(C::audio, "flac", "lossless"), "FLAC", "Full original quality"},
        {pick(C::video, "3gp", "p480"), "3GP · 480p", "854 × 480"},
        {device("share"), "Quick sharing", "MP4 · 854 × 480"},
        {device("phone"), "Phone", "MP4 · 1280 × 720"},
        {pick(C::video, "mp4", "source"), "MP4 · Source", "Picture size and quality kept"},
        {pick(C::video, "mp4", "720"), "MP4 · 720p", "1280 × 720"},
        {pick(C::audio, "mp3", "320"), "MP3 · High quality", "320 kbit/s"},
        {pick(C::image, "jpg", "medium"), "JPG · Medium quality", "Small file"},
        {pick(C::image, "jpg", "high"), "JPG · High quality", ""},
        {pick(C::image, "png", "source"), "PNG · Source", "Picture size and quality kept"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pick_title(en(), c.pick), c.title);
        EXPECT_EQ(pick_sub(en(), c.pick), c.sub) << c.title;
    }
    // Only the preset's word is translated; the format and the separator stay the same in every
    // language tested here.
    EXPECT_EQ(pick_title(mg(), pick(C::video, "mp4", "source")), "MP4 · Loharano");
    // A preset id has a meaning only within its format: "480" reads "480p" for gif but "SD 480p"
    // for mp4, which is why preset_of and preset_name both take the format.
    EXPECT_EQ(preset_name(en(), "gif", preset_of("gif", "480")), "480p");
    EXPECT_EQ(preset_name(en(), "mp4", preset_of("mp4", "480")), "SD 480p");
    // The share device has a preset of its own with the id "480": not the mp4 "480" pick.
    EXPECT_FALSE(device("share") == pick(C::video, "mp4", "480"));
    EXPECT_EQ(device("share").preset.quality, "small");
    EXPECT_TRUE(pick(C::video, "mp4", "480") == pick(C::video, "mp4", "480"));
}

// Builds a job with only the fields the tests below read. The name is "a.mp4" whatever the inputs
// are, so an expected name comes from here and not from the input paths. The target is either a
// tool such as "join" or an output format such as "ogg".
api::ConvertJob job(std::vector<std::string> inputs, const char* category, const char* target) {
    api::ConvertJob j;
    j.inputs = std::move(inputs);
    j.name = "a.mp4";
    j.category = category;
    j.action = target;
    return j;
}

TEST(ConvertData, OutputFormatNameAndMetaOfJobs) {
    // A target that is a format is the answer itself. Among the tools, frames gives jpg, extract
    // gives mp3, and join gives mp4 or mp3 by category. Cut, crop and compress keep the format of
    // the input in lower case, so clip.MKV gives mkv; an input without a dot gives its whole name,
    // "clip".
    const std::tuple<api::ConvertJob, const char*> cases[] = {
        {job({"x.mov"}, "image", "frames"), "jpg"},     {job({"a.mp4", "b.mp4"}, "video", "join"), "mp4"},
        {job({"a.mp3", "b.wav"}, "audio", "join"), "mp3"}, {job({"clip.MKV"}, "video", "cut"), "mkv"},
        {job({"clip"}, "video", "crop"), "clip"},        {job({"a.mp4"}, "audio", "extract"), "mp3"},
        {job({"a.mp4"}, "video", "compress"), "mp4"},   {job({"a.wav"}, "audio", "ogg"), "ogg"},
    };
    for (const auto& [j, out] : cases) EXPECT_EQ(out_format(j), out) << j.action;
    // The number counts the inputs beyond the named one: three inputs give "+ 2", and a single
    // input gets no suffix.
    EXPECT_EQ(display_name(job({"a.mp4", "b.mp4", "c.mp4"}, "video", "join")), "a.mp4 + 2");
    EXPECT_EQ(display_name(job({"a.mp4"}, "video", "mp4")), "a.mp4");
    api::ConvertJob m = job({"/v/clip.mkv"}, "video", "mp4");
    m.source.width = 1920;
    m.source.height = 1080;
    m.source.kbps = 4500;
    EXPECT_EQ(meta_of(m), "MKV · 1920 × 1080 · 4500 kbit/s");
    // An emptied source must drop the size and the bit rate together with their separators,
    // leaving just the format taken from the input's extension.
    m.source = {};
    EXPECT_EQ(meta_of(m), "MKV");
    EXPECT_EQ(state_text(en(), "converting"), "Converting…");
    // A state the converter does not know reads as waiting instead of showing its raw name.
    EXPECT_EQ(state_text(fr(), "unheard-of"), "En attente");
}

TEST(ConvertData, DurationsClockFolderAndSummary) {
    EXPECT_EQ(short_duration(65), "01:05");
    EXPECT_EQ(short_duration(59.4), "00:59");
    // The hour part appears from 3600 seconds on and is not padded, unlike clock_text below, which
    // shows two-digit hours even for 0.
    EXPECT_EQ(short_duration(3600), "1:00:00");
    EXPECT_EQ(short_duration(3725), "1:02:05");
    // 59.9996 s is 59999.6 ms, which rounds to 60000 ms and so to one full minute. Parts of a
    // second are then cut off: 59.4 s is 59400 ms and stays at 00:59.
    EXPECT_EQ(short_duration(59.9996), "01:00");  // whole milliseconds first
    api::ConvertJob join;
    join.action = "join";
    // The two durations differ by whole seconds so that the text tells which one was used: 5.2
    // gives 00:05 and 9.1 gives 00:09.
    join.source.duration = 5.2;
    join.source.totalDuration = 9.1;
    EXPECT_EQ(short_duration(job_duration(join)), "00:09");  // the joined result, not its first file
    join.action = "mp4";
    EXPECT_EQ(short_duration(job_duration(join)), "00:05");
    EXPECT_EQ(clock_text(0), "00:00:00");
    EXPECT_EQ(clock_text(3725), "01:02:05");
    // Only the last two folders are shown, with either kind of slash as separator. A single folder
    // directly under a drive keeps its full path.
    EXPECT_EQ(folder_text("C:\\Out"), "C:\\Out");
    EXPECT_EQ(folder_text("D:\\Media\\Converted\\Today"), "Converted › Today");
    EXPECT_EQ(folder_text("/root/Videos/Kestova/Converti"), "Kestova › Converti");
    // 12 × 1024 × 1024 bytes: sizes are counted in steps of 1024, as steps of 1000 would give more
    // than 12.
    const int64_t mb12 = 12582912;
    EXPECT_EQ(summary_text(en(), 1, mb12, false, 0), "1 file · 12 MB");
    EXPECT_EQ(summary_text(fr(), 1, mb12, false, 0), "1 fichier · 12 Mo");
    EXPECT_EQ(summary_text(mg(), 1, mb12, false, 0), "1 rakitra · 12 Mo");
    // With the flag set the elapsed time follows the size: 125 s is 2 × 60 + 5, so 00:02:05.
    EXPECT_EQ(summary_text(en(), 3, mb12, true, 125), "3 files · 12 MB  ·  Elapsed time 00:02:05");
    EXPECT_EQ(summary_text(en(), 0, 0, false, 0), "");
}

TEST(ConvertData, CutTimes) {
    // Groups are read from the right as seconds, minutes and hours: 1:02:03,5 is 3600 + 120 + 3.5
    // s, so 3723500 ms. Comma and dot both start the decimals, and spaces around the text are
    // ignored. An empty group, a fourth group, a minus sign, letters or an empty text give no time
    // at all, not zero.
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"90", 90000}, {"1:30", 90000}, {"0:01:30", 90000}, {"1:02:03,5", 3723500}, {" 1.5 ", 1500},
        {"1::2", std::nullopt}, {"1:2:3:4", std::nullopt}, {"", std::nullopt}, {"-3", std::nullopt},
        {"a:10", std::nullopt},
    };
    for (const auto& [text, ms] : cases) EXPECT_EQ(parse_cut_time(text), ms) << text;
}

TEST(ConvertData, HelpAndLabelsOfChoices) {
    // The help depends on the category as well as the tool, since the same "join" ends in an MP4
    // for video and in an MP3 for audio.
    EXPECT_EQ(choice_help(en(), {C::video, "join", true}), "Several videos end to end, in one MP4");
    EXPECT_EQ(choice_help(en(), {C::audio, "join", true}), "Several files end to end, in one MP3");
    // An image choice with an unknown name falls back to the help about changing the width.
    EXPECT_EQ(choice_help(en(), {C::image, "unknown", false}), "Change the width, keeping the proportions");
    EXPECT_EQ(choice_label(fr(), {C::video, "frames", true}), "Exporter les images");
    // A plain format gets an arrow and capitals here, while format_display keeps the format's
    // usual spelling, "WebM".
    EXPECT_EQ(choice_label(en(), {C::video, "webm", false}), "→ WEBM");
    EXPECT_EQ(format_display("webm"), "WebM");
}

// The audio pick stands between two image picks, so a filter by category has to drop one from the
// middle and keep the order of the others.
std::vector<ConvertPick> recents() {
    return {pick(C::image, "webp", "high"), pick(C::audio, "mp3", "128"), pick(C::image, "png", "source")};
}

TEST(ConvertRail, BadgeQueueStatusAndSelectedEntries) {
    const auto job = [](const char* state) {
        api::ConvertJob j;
        j.state = state;
        return j;
    };
    QueueCounts none = queue_counts({});
    EXPECT_EQ(none.jobs, 0);
    EXPECT_EQ(queue_status_text(en(), none), "");
    // A finished job counts in the badge, not in the queue status.
    QueueCounts done = queue_counts({job("done")});
    EXPECT_EQ(done.jobs, 1);
    EXPECT_EQ(queue_status_text(en(), done), "");
    // All four jobs count in the badge, but the status names just the two converting and the one
    // waiting; the failed job appears only in the first number.
    QueueCounts busy = queue_counts({job("converting"), job("waiting"), job("converting"), job("failed")});
    EXPECT_EQ(busy.jobs, 4);
    EXPECT_EQ(queue_status_text(en(), busy), "2 running · 1 waiting");
    EXPECT_EQ(queue_status_text(fr(), busy), "2 en cours · 1 en attente");
    EXPECT_EQ(queue_status_text(mg(), busy), "2 mandeha · 1 miandry");

    const std::optional<ConvertChoice> cut = ConvertChoice{C::video, "cut", true};
    // The tool "cut" moved to the audio category by the screen keeps its row selected.
    const std::optional<ConvertChoice> audioCut = ConvertChoice{C::audio, "cut", true};
    struct Case {
        const char* location;
        const char* format;  // "" for the general entry
        std::optional<ConvertChoice> tool;
        bool selected;
    } cases[] = {
        {"/get/convert", "", std::nullopt, true},
        {"/get/convert", "cut", std::nullopt, false},
        {"/get/convert", "cut", cut, true},
        {"/get/convert", "", cut, false},
        {"/get/convert", "compress", cut, false},
        {"/get/convert", "cut", audioCut, true},
        {"/get/recorder", "", std::nullopt, false},
        {"/get/recorder", "cut", cut, false},
        {"/get/convert/more", "", std::nullopt, false},
    };
    // An entry is selected only at exactly /get/convert, so a longer location does not count. The
    // general entry needs that no tool is open; a tool's entry needs the open tool to have its
    // name, whatever the category.
    for (const Case& k : cases)
        EXPECT_EQ(rail_entry_selected(k.location, k.format, k.tool), k.selected) << k.location << " " << k.format;
}

TEST(ConvertPicker, StartsOnTheTabOfTheCurrentPick) {
    // The tabs are numbered 0 recent picks, 1 video, 2 audio, 3 image, 4 devices.
    struct Case { std::set<C> allowed; std::optional<ConvertPick> current; int tab; const char* format; };
    const Case cases[] = {
        {{C::image}, std::nullopt, 3, "png"},
        {{C::video, C::audio, C::image}, pick(C::video, "mp4", "720"), 1, "mp4"},
        {{C::video, C::audio}, device("phone"), 4, "png"},  // the tab limited to 1..3
        {{C::video, C::audio}, pick(C::audio, "ogg", "192"), 2, "ogg"},
    };
    // A device pick opens tab 4, which has no formats of its own. Its format comes from tab 3,
    // hence the same "png" as in the first case, even though images are not allowed there.
    for (const Case& c : cases) {
        ConvertPicker p(c.allowed, c.current, recents(), 2);
        EXPECT_EQ(p.tab(), c.tab);
        EXPECT_EQ(p.format(), c.format);
    }
    // Only image picks among the recents, Video/Audio/Devices dimmed.
    ConvertPicker images({C::image}, std::nullopt, recents(), 1);
    images.openTab(0);
    // Two of the three recent picks are images. The size is asserted first because the next line
    // indexes the list.
    ASSERT_EQ(images.rowPicks().size(), 2u);
    EXPECT_EQ(images.rowPicks()[0].choice.format, "webp");
    for (int tab : {1, 2, 4}) EXPECT_FALSE(images.canOpen(tab)) << tab;
    images.openTab(1);
    EXPECT_EQ(images.tab(), 0) << "a dimmed tab ignores taps";
    // A check mark on the current preset.
    ConvertPicker video({C::video, C::audio}, pick(C::video, "mp4", "720"), {}, 3);
    const QVariantList rows = video.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2].toMap()["title"], "HD 720p");
    EXPECT_TRUE(rows[2].toMap()["selected"].toBool());
    EXPECT_FALSE(rows[0].toMap()["selected"].toBool());
    // The picker opens on the devices tab for a device pick, so its first row is a device and not
    // a preset.
    ConvertPicker phone({C::video, C::audio}, device("phone"), {}, 0);
    EXPECT_TRUE(phone.rows()[0].toMap()["selected"].toBool());
    EXPECT_EQ(phone.rows()[0].toMap()["title"], "Phone");
}

TEST(ConvertPicker, SearchListsOutputFormatsOnly) {
    ConvertPicker p({C::video, C::audio, C::image}, std::nullopt, {}, 0);
    // The spaces around the query must not matter, and ogg is found by a word that its id does not
    // contain.
    p.setQuery("  Vorbis ");
    ASSERT_EQ(p.listedFormats().size(), 1u);
    EXPECT_EQ(p.listedFormats()[0].format, "ogg");
    EXPECT_EQ(p.rowPicks().front().choice.format, "ogg") << "the presets of the only result";
    // Join is a tool and not an output format, so the search finds nothing although the converter
    // knows the word.
    p.setQuery("join");
    EXPECT_TRUE(p.listedFormats().empty());
    EXPECT_EQ(p.body(), "empty");
    EXPECT_EQ(p.emptyText(), "No format matches.");
    p.setQuery("");
    EXPECT_EQ(p.body(), "formats");
}

TEST(ConvertPicker, AnswerCarriesTheApplyFlagOnlyAboveOneFile) {
    for (const auto& [count, expected] : {std::pair{0, false}, std::pair{1, false}, std::pair{3, true}}) {
        ConvertPicker p({C::audio}, std::nullopt, {}, count);
        // The flag is set for every count, so a false answer for 0 or 1 files shows that the
        // picker itself holds it back.
        p.setForAll(true);
        std::optional<std::pair<ConvertPick, bool>> answer;
        QObject::connect(&p, &ConvertPicker::chosen, [&](const ConvertPick& k, bool all) { answer = {k, all}; });
        // The index is a row of the open list, counted from 0: row 1 of the audio presets is
        // "256". The signal arrives during this call, so the answer can be checked right after it.
        p.choose(1);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->first.preset.id, "256");
        EXPECT_EQ(answer->second, expected) << count;
    }
}

TEST(ConvertPicker, PanelStaysInsideTheRoute) {
    // Near the bottom: above the anchor. Near the right edge: 8 px inside.
    EXPECT_EQ(picker_position(QRectF(1200, 700, 200, 32), 1280, 800), QPointF(1280 - 628, 700 - 436));
    // With room below, the panel starts 24 px left of the anchor and 6 px under it: 100 - 24 = 76
    // and 100 + 32 + 6 = 138. At the left edge 0 - 24 would lie outside, so the next case ends at
    // 8.
    EXPECT_EQ(picker_position(QRectF(100, 100, 200, 32), 1280, 800), QPointF(76, 138));
    EXPECT_EQ(picker_position(QRectF(0, 0, 10, 10), 1280, 800), QPointF(8, 16));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that. Offscreen lets the tests run without a display; a value already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The picker tests pass no language but expect English texts, so the shared language is fixed
    // before any test runs.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
