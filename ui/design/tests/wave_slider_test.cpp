// The wavy slider's drawing: what is drawn at the ends of the range, the buffered part, one point
// per pixel of a 28-pixel wave, and the beat-driven amplitude.
#include "kestova/design/wave_slider.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestova::design;

TEST(WaveSlider, WhatIsDrawnAlongTheTrack) {
    SliderInputs in;
    in.thickness = 4;
    in.thumbWidth = 4;
    in.thumbHeight = 15;

    in.value = 0;
    SliderGeometry g = slider_geometry(200, 24, in);
    EXPECT_DOUBLE_EQ(g.start, 3);
    EXPECT_DOUBLE_EQ(g.end, 197);
    EXPECT_TRUE(g.played.empty());  // x - gap is not beyond the start
    ASSERT_TRUE(g.rest && g.stopDot);
    EXPECT_DOUBLE_EQ(g.stopDot->x(), 195);
    EXPECT_DOUBLE_EQ(g.dotRadius, 1.5);

    in.value = 1;
    g = slider_geometry(200, 24, in);
    EXPECT_FALSE(g.rest);
    EXPECT_FALSE(g.stopDot);
    ASSERT_EQ(g.played.size(), 2u);  // straight: no amplitude
    EXPECT_DOUBLE_EQ(g.played.back().x(), 197 - 7);

    in.value = 0.5;
    in.buffered = 0.4;  // below the value: nothing
    EXPECT_FALSE(slider_geometry(200, 24, in).bufferedPart);
    in.buffered = 0.75;
    g = slider_geometry(200, 24, in);
    ASSERT_TRUE(g.bufferedPart);
    EXPECT_DOUBLE_EQ(g.bufferedPart->first, 100 + 7);
    EXPECT_DOUBLE_EQ(g.bufferedPart->second, 3 + 194 * 0.75);
    in.buffered = 3;  // clamped to the end
    EXPECT_DOUBLE_EQ(slider_geometry(200, 24, in).bufferedPart->second, 197);

    in.thumb = false;
    EXPECT_DOUBLE_EQ(slider_geometry(200, 24, in).gap, 4);
    EXPECT_FALSE(slider_geometry(200, 24, in).thumb);
}

TEST(WaveSlider, TheWaveHasOnePointPerPixelAndA28PixelPeriod) {
    SliderInputs in;
    in.value = 1;
    in.amplitude = 3;
    in.thumb = false;
    const SliderGeometry g = slider_geometry(104, 20, in);
    // Track 3..101; the played part ends 4 px before the end (no thumb): pixels 3..96, then 97.
    ASSERT_EQ(g.played.size(), 95u);
    for (const QPointF& p : g.played) EXPECT_NEAR(p.y(), 10 + 3 * std::sin(2 * M_PI * p.x() / 28), 1e-9);
    in.amplitude = 0.04;  // below 0.05 px: a straight line
    EXPECT_EQ(slider_geometry(104, 20, in).played.size(), 2u);
}

TEST(WaveSlider, BeatSwellsAndDecays) {
    struct Case {
        double position;
        double amplitude;
    } cases[] = {
        {2.0, 7.4},                                  // beat 4: first of a group of four
        {2.25, 5.2 * std::exp(-0.25 / 0.16) + 2.2},  // ≈ 3.29
        {2.75, 3.4 * std::exp(-0.25 / 0.16) + 2.2},  // beat 5 ≈ 2.91
    };
    for (const Case& c : cases) {
        const Beat b = slider_beat(1.0, 1.0, 120.0, c.position);
        EXPECT_NEAR(b.amplitude, c.amplitude, 1e-9) << c.position;
        EXPECT_NEAR(b.phase, c.position * 2 * 2 * M_PI, 1e-9);  // one period per beat
    }
    EXPECT_NEAR(slider_beat(1.0, 0.5, 120.0, 2.0).amplitude, 3.7, 1e-9);
    for (auto bpm : {std::optional<double>(0.0), std::optional<double>()}) {
        const Beat free = slider_beat(1.25, 1.0, bpm, 2.0);
        EXPECT_DOUBLE_EQ(free.phase, 1.25);
        EXPECT_DOUBLE_EQ(free.amplitude, 3.2);
    }
    EXPECT_DOUBLE_EQ(slider_beat(0, 1, 120.0, std::nullopt).amplitude, 3.2);  // no position
}
