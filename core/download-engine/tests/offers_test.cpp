/*
 * Pins down which download choices are offered for an extractor answer, with and without FFmpeg.
 * JSON text is parsed into a RawInfo, build_offers or subtitle_offers turns that into offers, and
 * each offer is flattened into one line so that a whole list can be compared at once, order
 * included. The preset test needs no answer, as format_selectors makes its offers from fixed
 * rules. The expected lines contain the encoded request, so a change to the encoding shows up here
 * as well as a change to the choices.
 */
#include "kestova/download/offers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "answer_fixtures.hpp"

using namespace kestova::download;

namespace {

// A parse failure is recorded without stopping the test, and an empty RawInfo is returned so that
// the error value is never dereferenced. The lines compared afterwards may then fail as well; the
// first message holds the cause.
RawInfo answer(const std::string& json) {
    auto info = parse_extractor_info(json);
    EXPECT_TRUE(info) << json << " -> " << info.error();
    return info ? *info : RawInfo{};
}

RawInfo fixture(const std::string& name) { return answer(kestova::download::fixtures::fixture_text(name)); }

// One offer as a line: label | detail | id | ext | size | badge.
std::string line(const Offer& o) {
    // A dash stands for an absent size or badge, so a size of 0, printed as "0", stays distinct
    // from an unknown one.
    return o.label + " | " + o.detail + " | " + encode_format_spec(o.spec) + " | " + o.ext + " | " +
           (o.size ? std::to_string(*o.size) : "-") + " | " + o.badge.value_or("-");
}

std::vector<std::string> lines(const std::vector<Offer>& offers) {
    std::vector<std::string> out;
    for (const Offer& o : offers) out.push_back(line(o));
    return out;
}

std::vector<std::string> labels(const std::vector<Offer>& offers) {
    std::vector<std::string> out;
    for (const Offer& o : offers) out.push_back(o.label);
    return out;
}

using Lines = std::vector<std::string>;

TEST(Offers, VideoAnswerWithFfmpeg) {
    // With FFmpeg, a video without sound is paired with an audio track, and the two sizes are
    // added: the 1080p offer of 108235000 includes the 3235000 of track 140. Format 18 already has
    // sound, so it is requested alone and has no "m" member. The list runs from tallest to
    // smallest, with one badge for the top entry and another for 1080p.
    const OfferSet set = build_offers(fixture("video.json"), true);
    EXPECT_EQ(lines(set.video), (Lines{
        R"(2160p · 4K | MP4 · H.264 · 30 fps | {"s":"266+140","m":"mp4"} | mp4 | 428235000 | Best quality)",
        R"(1440p | MP4 · H.264 · 30 fps | {"s":"264+140","m":"mp4"} | mp4 | 228235000 | -)",
        R"(1080p | MP4 · H.264 · 30 fps | {"s":"137+140","m":"mp4"} | mp4 | 108235000 | Recommended)",
        R"(720p | MP4 · H.264 · 30 fps | {"s":"136+140","m":"mp4"} | mp4 | 40735000 | -)",
        R"(360p | MP4 · H.264 · 30 fps | {"s":"18"} | mp4 | 12500000 | -)",
    }));
    // MP3 sizes are computed from the target bit rate and the duration: 320 kbps is 40000 bytes a
    // second, so 8000000 stands for 200 s. FLAC has no fixed rate and hence no size. The source
    // hint shows the best audio track, 135 kbps, and the conversions come before the untouched
    // tracks.
    EXPECT_EQ(lines(set.audio), (Lines{
        R"(MP3 · 320 kbps | Converted with FFmpeg · source ≈ 135 kbps | {"s":"ba","x":"mp3","b":320} | mp3 | 8000000 | Recommended)",
        R"(MP3 · 256 kbps | Converted with FFmpeg · source ≈ 135 kbps | {"s":"ba","x":"mp3","b":256} | mp3 | 6400000 | -)",
        R"(MP3 · 192 kbps | Converted with FFmpeg · source ≈ 135 kbps | {"s":"ba","x":"mp3","b":192} | mp3 | 4800000 | -)",
        R"(MP3 · 128 kbps | Converted with FFmpeg · source ≈ 135 kbps | {"s":"ba","x":"mp3","b":128} | mp3 | 3200000 | -)",
        R"(FLAC · Lossless | Converted with FFmpeg · source ≈ 135 kbps · large file | {"s":"ba","x":"flac"} | flac | - | -)",
        R"(M4A · 129 kbps | AAC · original track | {"s":"140"} | m4a | 3235000 | -)",
        R"(Opus · 135 kbps | Opus · original track | {"s":"251"} | webm | 3380000 | -)",
    }));
    EXPECT_EQ(lines(set.subtitles), (Lines{
        R"(English | en · SRT | {"s":"b","t":"en"} | srt | - | -)",
        R"(Français | fr · SRT | {"s":"b","t":"fr"} | srt | - | -)",
        R"(Malagasy | mg · SRT | {"s":"b","t":"mg"} | srt | - | -)",
    }));
}

TEST(Offers, VideoAnswerWithoutFfmpeg) {
    const OfferSet set = build_offers(fixture("video.json"), false);
    // Only the combined format can be fetched; it is the best, so nothing else is recommended.
    EXPECT_EQ(lines(set.video), (Lines{R"(360p | MP4 · H.264 · 30 fps | {"s":"18"} | mp4 | 12500000 | Best quality)"}));
    // With no conversion on offer, the recommendation moves to the first original track. M4A leads
    // although the Opus track has the higher bit rate.
    EXPECT_EQ(lines(set.audio), (Lines{
        R"(M4A · 129 kbps | AAC · original track | {"s":"140"} | m4a | 3235000 | Recommended)",
        R"(Opus · 135 kbps | Opus · original track | {"s":"251"} | webm | 3380000 | -)",
    }));
    // The same languages as before, but offered as VTT, since turning them into SRT takes FFmpeg.
    EXPECT_EQ(lines(set.subtitles), (Lines{
        R"(English | en · VTT | {"s":"b","t":"en"} | vtt | - | -)",
        R"(Français | fr · VTT | {"s":"b","t":"fr"} | vtt | - | -)",
        R"(Malagasy | mg · VTT | {"s":"b","t":"mg"} | vtt | - | -)",
    }));
}

// Describes a format without sound, so it needs an audio partner before it can be offered. The
// extra text is pasted in as raw JSON and must begin with its own comma.
std::string video(const std::string& id, int height, const std::string& ext = "mp4", const std::string& vcodec = "avc1.640028",
                  const std::string& extra = "") {
    return R"({"format_id":")" + id + R"(","ext":")" + ext + R"(","vcodec":")" + vcodec +
           R"(","acodec":"none","height":)" + std::to_string(height) + extra + "}";
}
const std::string kM4a = R"({"format_id":"140","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2","abr":128})";
// Its bit rate is above that of kM4a, so when an MP4 video still gets 140, the matching container
// decided and not the rate.
const std::string kWebmAudio = R"({"format_id":"251","ext":"webm","vcodec":"none","acodec":"opus","abr":140})";

// The rest goes behind the closing bracket of the list and so adds top-level members, such as a
// duration; like the extra text of video(), it must start with a comma.
std::string formats(const std::vector<std::string>& list, const std::string& rest = "") {
    std::string out = R"({"formats":[)";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + list[i];
    return out + "]" + rest + "}";
}

// The video decides the container: MP4 looks for M4A audio, WebM for WebM audio, and a type such
// as flv goes into MKV. If no audio fits, another audio-only format is taken and the container
// stays, as in 137+251 inside MP4. One offer is made per height, and H.264 in MP4 beats a VP9
// stream of higher bit rate.
TEST(Offers, VideoChoices) {
    struct Case {
        const char* what;
        // An answer without a formats list is itself treated as the one format. A video codec
        // given without an audio codec means that sound is missing, so 22 is merged with 140; if
        // neither codec is given, the format is requested alone.
        std::string json;
        // False rules out merging, so separate streams give an empty video list even though each
        // could be downloaded by itself.
        bool ffmpeg;
        // Merged sizes use the exact size or else the approximate one, 10 + 5 = 15, and stop at
        // the 64-bit maximum instead of wrapping. Frame rates are rounded, 59.5 to 60. If the top
        // entry is also the one that would be recommended, it carries just the quality badge.
        Lines video;
    } cases[] = {
        {"the best is itself the recommended kind", formats({video("137", 1080), video("136", 720), kM4a}), true,
         {R"(1080p | MP4 · H.264 | {"s":"137+140","m":"mp4"} | mp4 | - | Best quality)",
          R"(720p | MP4 · H.264 | {"s":"136+140","m":"mp4"} | mp4 | - | -)"}},
        {"H.264 MP4 wins over a faster VP9 WebM",
         formats({video("247", 720, "webm", "vp9", R"(,"tbr":1800)"), video("136", 720, "mp4", "avc1.4d401f", R"(,"tbr":900)"),
                  kWebmAudio, kM4a}),
         true, {R"(720p | MP4 · H.264 | {"s":"136+140","m":"mp4"} | mp4 | - | Best quality)"}},
        {"a WebM video takes WebM audio",
         formats({video("247", 720, "webm", "vp09.00.40.08", R"(,"fps":59.5,"filesize":10)"), kM4a,
                  R"({"format_id":"251","ext":"webm","vcodec":"none","acodec":"opus","abr":140,"filesize_approx":5})"}),
         true, {R"(720p | WebM · VP9 · 60 fps | {"s":"247+251","m":"webm"} | webm | 15 | Best quality)"}},
        {"merged sizes saturate instead of wrapping",
         formats({video("247", 720, "webm", "vp09.00.40.08", R"(,"filesize":18446744073709551615)"),
                  R"({"format_id":"251","ext":"webm","vcodec":"none","acodec":"opus","abr":140,"filesize":10})"}),
         true, {R"(720p | WebM · VP9 | {"s":"247+251","m":"webm"} | webm | 18446744073709551615 | Best quality)"}},
        {"an flv video is merged into mkv", formats({video("5", 240, "flv", "h263"), kM4a}), true,
         {R"(240p | MKV · Other codec | {"s":"5+140","m":"mkv"} | mkv | - | Best quality)"}},
        {"no fitting audio: any audio-only format", formats({video("137", 1080), kWebmAudio}), true,
         {R"(1080p | MP4 · H.264 | {"s":"137+251","m":"mp4"} | mp4 | - | Best quality)"}},
        {"a known video codec without an audio codec needs audio",
         formats({R"({"format_id":"22","ext":"mp4","vcodec":"avc1","height":720})", kM4a}), true,
         {R"(720p | MP4 · H.264 | {"s":"22+140","m":"mp4"} | mp4 | - | Best quality)"}},
        {"both codecs absent count as carrying audio",
         formats({R"({"format_id":"hls-720","ext":"mp4","height":720,"protocol":"m3u8_native"})"}), false,
         {R"(720p | MP4 · no audio | {"s":"hls-720"} | mp4 | - | Best quality)"}},
        {"a single top-level format with a height",
         R"({"format_id":"0","height":480,"filesize":9})", false,
         {R"(480p | MP4 · no audio | {"s":"0"} | mp4 | 9 | Best quality)"}},
        {"a single top-level format without height or extension", R"({"format_id":"0"})", false,
         {R"(MP4 · best available | Complete file provided by the source | {"s":"0"} | mp4 | - | Best quality)"}},
        {"without FFmpeg, separate streams give no video", formats({video("137", 1080), kM4a, kWebmAudio}), false, {}},
        {"audio-only formats give no video", formats({kM4a, kWebmAudio}), true, {}},
        {"protected formats and formats without an id are left out",
         formats({video("137", 1080, "mp4", "avc1", R"(,"has_drm":"maybe")"),
                  R"({"ext":"mp4","vcodec":"avc1","acodec":"none","height":720})", video("135", 480), kM4a}),
         true, {R"(480p | MP4 · H.264 | {"s":"135+140","m":"mp4"} | mp4 | - | Best quality)"}},
        // A format id the extractor would be refused at start gives no choice.
        {"unstartable format ids are left out",
         formats({video("--exec=x", 1080), video("13 7", 720), video("135", 480), kM4a}), true,
         {R"(480p | MP4 · H.264 | {"s":"135+140","m":"mp4"} | mp4 | - | Best quality)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(build_offers(answer(c.json), c.ffmpeg).video), c.video) << c.what;

    std::vector<std::string> nine{kM4a};
    // Heights are added from small to large while offers come out from large to small. Nine
    // heights meet a limit of eight, so 144p, the smallest, is the one that drops out. Everything
    // from 2160 upwards gets the 4K suffix.
    for (int h : {144, 240, 360, 480, 720, 1080, 1440, 2160, 4320}) nine.push_back(video(std::to_string(h), h));
    EXPECT_EQ(labels(build_offers(answer(formats(nine)), true).video),
              (Lines{"4320p · 4K", "2160p · 4K", "1440p", "1080p", "720p", "480p", "360p", "240p"}));
}

TEST(Offers, AudioChoices) {
    // If there is no audio-only track, the source is the video with sound that has the smallest
    // known size: 18 with 300 bytes beats 22 with 900, and 17, which states no size, is passed
    // over. Its audio rate of 96.5 is shown as 97, and its total rate of 500 is not used. At 10.5
    // s, 320 kbps gives 40000 × 10.5 = 420000 bytes.
    struct Case {
        const char* what;
        // Among equal tracks of one kind the later in the list wins, so b replaces a. The first of
        // them has just a total bit rate, which stands in for the missing audio rate and makes the
        // two equal at 128.
        std::string json;
        bool ffmpeg;
        Lines audio;
    } cases[] = {
        {"without FFmpeg the source's own tracks, the first recommended", formats({video("137", 1080), kWebmAudio, kM4a}), false,
         {R"(M4A · 128 kbps | AAC · original track | {"s":"140"} | m4a | - | Recommended)",
          R"(Opus · 140 kbps | Opus · original track | {"s":"251"} | webm | - | -)"}},
        {"no bit rate: no hint, no suffix",
         formats({R"({"format_id":"a","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2"})"}), true,
         {R"(MP3 · 320 kbps | Converted with FFmpeg | {"s":"ba","x":"mp3","b":320} | mp3 | - | Recommended)",
          R"(MP3 · 256 kbps | Converted with FFmpeg | {"s":"ba","x":"mp3","b":256} | mp3 | - | -)",
          R"(MP3 · 192 kbps | Converted with FFmpeg | {"s":"ba","x":"mp3","b":192} | mp3 | - | -)",
          R"(MP3 · 128 kbps | Converted with FFmpeg | {"s":"ba","x":"mp3","b":128} | mp3 | - | -)",
          R"(FLAC · Lossless | Converted with FFmpeg · large file | {"s":"ba","x":"flac"} | flac | - | -)",
          R"(M4A | AAC · original track | {"s":"a"} | m4a | - | -)"}},
        {"extracted from the smallest video with audio",
         formats({R"({"format_id":"22","ext":"mp4","vcodec":"avc1","acodec":"mp4a.40.2","height":720,"filesize":900,"abr":192})",
                  R"({"format_id":"18","ext":"mp4","vcodec":"avc1","acodec":"mp4a.40.2","height":360,"filesize":300,"abr":96.5,"tbr":500})",
                  R"({"format_id":"17","ext":"3gp","vcodec":"mp4v","acodec":"mp4a.40.2","height":144})"},
                 R"(,"duration":10.5)"),
         true,
         {R"(MP3 · 320 kbps | Extracted from the video with FFmpeg · source ≈ 97 kbps | {"s":"18","x":"mp3","b":320} | mp3 | 420000 | Recommended)",
          R"(MP3 · 256 kbps | Extracted from the video with FFmpeg · source ≈ 97 kbps | {"s":"18","x":"mp3","b":256} | mp3 | 336000 | -)",
          R"(MP3 · 192 kbps | Extracted from the video with FFmpeg · source ≈ 97 kbps | {"s":"18","x":"mp3","b":192} | mp3 | 252000 | -)",
          R"(MP3 · 128 kbps | Extracted from the video with FFmpeg · source ≈ 97 kbps | {"s":"18","x":"mp3","b":128} | mp3 | 168000 | -)",
          R"(FLAC · Lossless | Extracted from the video with FFmpeg · source ≈ 97 kbps · large file | {"s":"18","x":"flac"} | flac | - | -)"}},
        {"the later of equal bit rates; the bit rate falls back to tbr",
         formats({R"({"format_id":"a","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2","tbr":128})",
                  R"({"format_id":"b","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2","abr":128})"}),
         false, {R"(M4A · 128 kbps | AAC · original track | {"s":"b"} | m4a | - | Recommended)"}},
        {"unstartable audio ids are left out",
         formats({R"({"format_id":"a;b","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2","abr":128})", kWebmAudio}), false,
         {R"(Opus · 140 kbps | Opus · original track | {"s":"251"} | webm | - | Recommended)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(build_offers(answer(c.json), c.ffmpeg).audio), c.audio) << c.what;

    // MP3 sizes: saturated far out, absent without a usable duration.
    for (const char* duration : {"0", "-3", "null", "\"200\""}) {
        const OfferSet set = build_offers(answer(formats({kM4a}, std::string(R"(,"duration":)") + duration)), true);
        EXPECT_FALSE(set.audio.at(0).size) << duration;
    }
    // The product is far beyond 64 bits. It has to be clamped before the conversion, because
    // converting an out-of-range floating-point value to an integer is undefined in C++.
    EXPECT_EQ(build_offers(answer(formats({kM4a}, R"(,"duration":1e300)")), true).audio.at(0).size, UINT64_MAX);
}

TEST(Offers, SubtitleChoices) {
    std::string e60, e80;
    // The first 60 letters go to e60 and the other 20 to e80, so joined they make a name of 80
    // characters. Labels are cut after 60 characters, not bytes: é takes two bytes in UTF-8, so
    // the kept label is 120 bytes long.
    for (int i = 0; i < 80; ++i) (i < 60 ? e60 : e80) += "é";
    // Three languages survive. The others are the live chat, a language with an empty list, a tag
    // with a dot and a tag of 36 letters. For aa neither name is usable, one being blank and one
    // null, so the tag itself becomes the label.
    const std::string map = R"({"subtitles":{"live_chat":[{"ext":"json"}],"zz":[],"en.vtt":[{"ext":"vtt"}],)"
                            R"("aa":[{"ext":"ttml","name":" \t"},{"ext":"ass","name":null}],)"
                            R"("ab":[{"ext":"srt","name":")" + e60 + e80 + R"("},{"ext":"vtt","name":"B"}],)"
                            R"("ac":[{"ext":"ttml","name":"C"}],)"
                            "\"" + std::string(36, 'c') + R"(":[{"ext":"vtt"}]}})";
    // Without FFmpeg the extension follows what the source lists: aa has ASS next to TTML and
    // gives ASS, ab gives SRT, and ac, with nothing but TTML, is requested as VTT.
    EXPECT_EQ(lines(subtitle_offers(answer(map), false)), (Lines{
        R"(aa | aa · ASS | {"s":"b","t":"aa"} | ass | - | -)",
        e60 + R"( | ab · SRT | {"s":"b","t":"ab"} | srt | - | -)",
        R"(C | ac · VTT | {"s":"b","t":"ac"} | vtt | - | -)",
    }));
    EXPECT_EQ(labels(subtitle_offers(answer(map), true)), (Lines{"aa", e60, "C"}));

    // Forty languages are looked at, those that are then dropped included.
    std::string many = R"({"subtitles":{"-x":[{"ext":"vtt"}])";
    // Together with "-x" this makes 46 languages. The limit of forty counts "-x" and l100 to l138;
    // "-x" is then refused, which leaves 39 offers ending at l138. Filtering before counting would
    // give forty and end at l139.
    for (int i = 0; i < 45; ++i) many += ",\"l" + std::to_string(100 + i) + R"(":[{"ext":"vtt"}])";
    const auto offers = subtitle_offers(answer(many + "}}"), true);
    ASSERT_EQ(offers.size(), 39u);
    EXPECT_EQ(offers.back().spec.t, "l138");
    EXPECT_TRUE(subtitle_offers(answer("{}"), true).empty());
}

TEST(Offers, PresetSelectors) {
    // These offers are made without an answer from the source, so sizes are unknown and the
    // selector has to do the choosing. Its alternatives, divided by slashes, are tried from left
    // to right: first MP4 video with M4A audio within the height, then other pairs, then one
    // combined file, and at last the best file of whatever height.
    const OfferSet with = format_selectors(true);
    EXPECT_EQ(lines(with.video), (Lines{
        R"(1080p | MP4 | {"s":"bv*[height<=1080][ext=mp4]+ba[ext=m4a]/bv*[height<=1080]+ba/b[height<=1080]/b","m":"mp4"} | mp4 | - | Recommended)",
        R"(720p | MP4 | {"s":"bv*[height<=720][ext=mp4]+ba[ext=m4a]/bv*[height<=720]+ba/b[height<=720]/b","m":"mp4"} | mp4 | - | -)",
        R"(480p | MP4 | {"s":"bv*[height<=480][ext=mp4]+ba[ext=m4a]/bv*[height<=480]+ba/b[height<=480]/b","m":"mp4"} | mp4 | - | -)",
        R"(360p | MP4 | {"s":"bv*[height<=360][ext=mp4]+ba[ext=m4a]/bv*[height<=360]+ba/b[height<=360]/b","m":"mp4"} | mp4 | - | -)",
    }));
    EXPECT_EQ(lines(with.audio), (Lines{
        R"(MP3 · 320 kbps | MP3 | {"s":"ba/b","x":"mp3","b":320} | mp3 | - | Recommended)",
        R"(MP3 · 192 kbps | MP3 | {"s":"ba/b","x":"mp3","b":192} | mp3 | - | -)",
        R"(M4A | M4A | {"s":"ba[ext=m4a]/ba/b","x":"m4a"} | m4a | - | -)",
    }));
    // Without FFmpeg no selector may contain a plus, as two streams could not be joined, and no
    // "m" or "x" member appears. MP3 vanishes for the same reason, so M4A takes over the
    // recommendation.
    const OfferSet without = format_selectors(false);
    EXPECT_EQ(lines(without.video), (Lines{
        R"(1080p | MP4 | {"s":"b[height<=1080]/b"} | mp4 | - | Recommended)",
        R"(720p | MP4 | {"s":"b[height<=720]/b"} | mp4 | - | -)",
        R"(480p | MP4 | {"s":"b[height<=480]/b"} | mp4 | - | -)",
        R"(360p | MP4 | {"s":"b[height<=360]/b"} | mp4 | - | -)",
    }));
    // The final fallback to b is missing here, unlike in the list above: b is a combined file, and
    // taking the sound out of it needs FFmpeg.
    EXPECT_EQ(lines(without.audio), (Lines{R"(M4A | M4A | {"s":"ba[ext=m4a]/ba"} | m4a | - | Recommended)"}));
    // Each preset must survive its own round trip. The decoder checks what it reads, so a selector
    // using a character or form it refuses would be offered and then fail when requested.
    for (const OfferSet* set : {&with, &without}) {
        EXPECT_TRUE(set->subtitles.empty());
        for (const auto* list : {&set->video, &set->audio})
            for (const Offer& o : *list) EXPECT_TRUE(decode_format_spec(encode_format_spec(o.spec))) << o.spec.s;
    }
}

TEST(Offers, CodecAndContainerNames) {
    // Matching ignores case and works on the start of the name, so profile suffixes do not matter
    // and "mp3float" still counts as MP3. A name that is too short, such as "vorbi" or "av", falls
    // into the general group, as do the empty name and "none".
    const std::pair<const char*, const char*> codecs[] = {
        {"avc1.640028", "H.264"}, {"H264", "H.264"}, {"avc", "H.264"},   {"vp09.00.40.08", "VP9"}, {"vp9", "VP9"},
        {"VP9.2", "VP9"},         {"av01.0.08M.08", "AV1"}, {"av1", "AV1"}, {"hev1.1.6.L120.90", "HEVC"},
        {"hvc1", "HEVC"},         {"h265", "HEVC"},  {"vp8", "VP8"},     {"vp8.0", "VP8"},         {"mp4a.40.2", "AAC"},
        {"aac", "AAC"},           {"AAC-LC", "AAC"}, {"opus", "Opus"},   {"vorbis", "Vorbis"},     {"vorbi", "Other codec"},
        {"mp3", "MP3"},           {"mp3float", "MP3"}, {"flac", "FLAC"}, {"ac-3", "Other codec"},  {"pcm", "Other codec"},
        {"", "Other codec"},      {"av", "Other codec"}, {"none", "Other codec"},
    };
    for (const auto& [codec, name] : codecs) EXPECT_EQ(codec_display_name(codec), name) << codec;
    // WebM has its own spelling; the other containers shown are simply put in capitals.
    EXPECT_EQ(container_label("webm"), "WebM");
    EXPECT_EQ(container_label("mp4"), "MP4");
    EXPECT_EQ(container_label("mkv"), "MKV");
    EXPECT_EQ(container_label("3gp"), "3GP");
}

TEST(Offers, BridgeRecordCarriesTheRequestText) {
    // Members are filled by position, and the size comes first here but fourth in the bridge
    // record. Reordering either struct can therefore shift values without a compile error where
    // the types happen to convert.
    const Offer offer{8000000u, {"ba", std::nullopt, "mp3", 320u, std::nullopt}, "MP3 · 320 kbps", "Converted with FFmpeg",
                      "mp3", "Recommended"};
    const kestova::api::FormatOffer record = to_format_offer(offer);
    // The record carries the spec as encoded text instead of a struct, and the two empty places of
    // the spec leave no trace in it. Label, detail, size, extension and badge pass through
    // unchanged.
    EXPECT_EQ(record, (kestova::api::FormatOffer{R"({"s":"ba","x":"mp3","b":320})", "MP3 · 320 kbps",
                                                 "Converted with FFmpeg", 8000000u, "mp3", "Recommended"}));
}

}  // namespace
