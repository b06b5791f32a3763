/*
 * Checks how quality_label turns facts into a short text, first from hand-written QualityFacts and
 * then from a ProbeResult, whose has_video decides between the audio and the video form.
 */
#include <kestova/library/probe.hpp>
#include <kestova/library/quality.hpp>

#include <gtest/gtest.h>

namespace kestova::library {
namespace {

TEST(QualityLabel, Table) {
    using S = std::optional<std::string>;
    using N = std::optional<uint32_t>;
    // Audio is labelled by codec, or by container without one; video by container alone. Depth and
    // rate appear only as a pair, with the rate in whole kHz, so 44100 gives "16/44". Lossless
    // rows leave the bit rate out, as in "ALAC" despite 1500.
    struct Case {
        QualityFacts facts;
        std::optional<std::string> label;
    } cases[] = {
        {{true, "flac", "flac", 24, 96000, 2900}, "FLAC 24/96"},
        {{true, "flac", {}, 16, 44100, {}}, "FLAC 16/44"},
        {{true, "mp3", "mp3", {}, 44100, 320}, "MP3 320"},
        {{true, "mp3", {}, {}, 44100, {}}, "MP3"},
        {{true, "alac", {}, 24, {}, 1500}, "ALAC"},  // depth without rate: no numbers at all
        {{true, {}, "ogg", {}, 48000, 160}, "OGG 160"},
        {{true, {}, "wav", 16, 8000, {}}, "WAV 16/8"},
        {{true, {}, {}, 16, 44100, 1411}, {}},
        {{false, "aac", "matroska", 24, 96000, 256}, "MATROSKA"},
        {{false, "aac", {}, {}, {}, 256}, {}},
        {{true, "pcm_s24le", {}, 24, 192000, {}}, "PCM_S24LE 24/192"},
        {{false, S{}, S{"straße"}, N{}, N{}, N{}}, "STRASSE"},  // full Unicode upper-casing
    };
    for (const auto& c : cases)
        EXPECT_EQ(quality_label(c.facts), c.label)
            << c.facts.audio_codec.value_or("-") << "/" << c.facts.container.value_or("-");
}

TEST(QualityLabel, FromProbeKindFollowsVideoStream) {
    ProbeResult audio;
    audio.audio_codec = "mp3";
    audio.container = "mp3";
    audio.bit_rate = 320;
    EXPECT_EQ(quality_label(audio), "MP3 320");

    // The mp3 codec and the rate of 320 are kept, yet neither may show in the label.
    ProbeResult video = audio;
    video.has_video = true;
    video.container = "mov";
    EXPECT_EQ(quality_label(video), "MOV");
}

}  // namespace
}  // namespace kestova::library
