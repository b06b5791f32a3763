// The crossfading engine over two real library player engines, on short tones.
#include <gtest/gtest.h>

#include <mpv/client.h>

#include "engine_support.hpp"
#include "kestova/engine/crossfade_engine.hpp"
#include "mpv_player.hpp"

namespace kestova::engine {
namespace {

using namespace std::chrono;
using namespace testing;

// The position bounds below follow from this length: a 2.5 s item has 1 s left at 1.5 s, and only
// items longer than 2 s may fade.
constexpr microseconds kFade = seconds(1);

// Each Pair owns a fresh crossfade engine over two real players, so no volume, playlist or armed
// successor leaks from one block to the next.
struct Pair {
    Pair() : engine(std::make_unique<MpvEngine>(quiet_config()), std::make_unique<MpvEngine>(quiet_config())) {}
    CrossfadeEngine engine;
    MediaEngine& primary() { return engine.primary(); }
    MediaEngine& secondary() { return engine.secondary(); }
    // Opens A near its end (so that a fade comes soon) and announces B with a crossfade.
    void arm(const MediaSource& a, const MediaSource& b, microseconds startAt, bool autoplay = true) {
        // The current item is opened first, since the announcement is for what follows it.
        // Starting a 2.5 s tone at 1 s leaves half a second of playback before the fade is due.
        run(engine.open(a, autoplay, startAt));
        run(engine.prepareNext(b, kFade));
    }
    bool fadeStarts(milliseconds timeout = milliseconds(4000)) {
        return wait_until([&] { return engine.fading(); }, timeout);
    }
};

// Asks mpv itself rather than a snapshot, because a snapshot carries the volume the user set and
// not the level of the fade curve. mpv counts to 100, hence the division. A failed read leaves -1
// and returns -0.01, which equals no volume expected here.
double reported_volume(MediaEngine& e) {
    double v = -1;
    mpv_get_property(static_cast<MpvEngine&>(e).player()->handle, "volume", MPV_FORMAT_DOUBLE, &v);
    return v / 100.0;
}

MediaSource a_tone(const char* name, double seconds) { return MediaSource::file(tone(name, seconds, 440), name); }
// At 3 s this outlasts the 1 s fade and the waits after it, so B is still playing when its state
// is checked. Tests compare against a fresh call, which relies on sources being equal by value.
MediaSource b_tone() { return MediaSource::file(tone("xf_b.flac", 3.0, 660), "B"); }

TEST(CrossfadeEngine, StartsOnlyWhenTheItemIsLongerThanTwoFadesAndTheEndIsNear) {
    {  // 1.9 s is not longer than two 1 s fades: the item ends without crossfade
        Pair p;
        Recorder rec(p.engine);
        // Starting at 0.9 s leaves exactly 1 s, so the end is near from the outset and only the
        // length rule (1.9 s against 2 s) can hold the fade back.
        p.arm(a_tone("xf_short.flac", 1.9), b_tone(), milliseconds(900));
        // Arming does not depend on the item's length; the successor is loaded in the secondary
        // and stays paused there, as the last check of this block shows.
        ASSERT_TRUE(p.engine.armed());
        ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::ended); }, seconds(5)));
        EXPECT_FALSE(p.engine.fading());
        EXPECT_TRUE(p.engine.primaryActive());
        EXPECT_EQ(p.secondary().current().status, PlaybackStatus::paused);
    }
    {  // 2.5 s: the fade starts on the first playing snapshot with at most 1 s left
        Pair p;
        const MediaSource a = a_tone("xf_long.flac", 2.5);
        p.arm(a, b_tone(), milliseconds(1000));
        ASSERT_TRUE(p.fadeStarts());
        const PlaybackSnapshot outgoing = p.primary().current();
        // The lower bound is the fade point, 2.5 s less 1 s. The upper one allows 350 ms for the
        // spacing of snapshots and for the polling, during which A plays on.
        EXPECT_GE(outgoing.position, milliseconds(1500));
        EXPECT_LE(outgoing.position, milliseconds(1850));
        // The secondary becomes the active engine when the fade starts, not when it ends, so the
        // current source is already B while A is still heard.
        EXPECT_FALSE(p.engine.primaryActive());
        EXPECT_EQ(p.engine.current().source, b_tone());
        ASSERT_TRUE(wait_until([&] { return !p.engine.fading(); }, seconds(3)));
        // Leaves time for the outgoing player to stop and for its last snapshots to arrive after
        // fading() turns false.
        spin(milliseconds(150));
        EXPECT_EQ(p.primary().current().status, PlaybackStatus::idle);
        EXPECT_EQ(p.secondary().current().status, PlaybackStatus::playing);
        // The outgoing player was faded down, so its volume must be put back or the next item
        // opened in it would start silent.
        EXPECT_DOUBLE_EQ(reported_volume(p.primary()), 1.0);
        EXPECT_DOUBLE_EQ(reported_volume(p.secondary()), 1.0);
        // A new item opens in the primary and stops the secondary.
        run(p.engine.open(a));
        EXPECT_TRUE(p.engine.primaryActive());
        EXPECT_EQ(p.secondary().current().status, PlaybackStatus::idle);
    }
    {  // nothing shows the position: an armed fade still starts on the player's pace, not a second late
        Pair p;
        p.engine.setPositionsShown(false);
        p.arm(a_tone("xf_long.flac", 2.5), b_tone(), milliseconds(1000));
        ASSERT_TRUE(p.fadeStarts());
        const microseconds at = p.primary().current().position;
        // The same window as with positions shown; a start one second late would fall at 2.5 s,
        // the very end of the item.
        EXPECT_GE(at, milliseconds(1500));
        EXPECT_LE(at, milliseconds(1850));
    }
    {  // a paused item never starts a fade, even inside its last second
        Pair p;
        // Opened paused with 0.7 s left. The 1.2 s wait is longer than that, so an item that was
        // playing would have begun its fade and run out by then.
        p.arm(a_tone("xf_long.flac", 2.5), b_tone(), milliseconds(1800), false);
        spin(milliseconds(1200));
        EXPECT_FALSE(p.engine.fading());
        EXPECT_TRUE(p.engine.primaryActive());
    }
}

TEST(CrossfadeEngine, PauseDuringAFadeStopsTheOutgoingAndRestoresTheVolume) {
    Pair p;
    p.arm(a_tone("xf_long.flac", 2.5), b_tone(), milliseconds(1000));
    ASSERT_TRUE(p.fadeStarts());
    // Some 300 ms into a 1 s fade both volumes are part way along the curve, so reading 1.0
    // afterwards proves that they were restored.
    spin(milliseconds(300));
    run(p.engine.pause());
    EXPECT_FALSE(p.engine.fading());
    // The outgoing item ends up idle, not paused: pausing settles the fade at once and leaves B as
    // the one item held.
    spin(milliseconds(200));
    EXPECT_EQ(p.primary().current().status, PlaybackStatus::idle);
    EXPECT_EQ(p.secondary().current().status, PlaybackStatus::paused);
    EXPECT_DOUBLE_EQ(reported_volume(p.secondary()), 1.0);
    EXPECT_DOUBLE_EQ(reported_volume(p.primary()), 1.0);
    EXPECT_EQ(p.engine.current().status, PlaybackStatus::paused);
}

TEST(CrossfadeEngine, VolumeSetDuringAFadeScalesTheCurve) {
    Pair p;
    Recorder rec(p.engine);
    p.arm(a_tone("xf_long.flac", 2.5), b_tone(), milliseconds(1000));
    ASSERT_TRUE(p.fadeStarts());
    spin(milliseconds(200));
    // Counted before the volume changes, so that the wait looks at the snapshots which follow.
    const size_t mark = rec.size();
    run(p.engine.setVolume(0.5));
    EXPECT_TRUE(rec.waitFor([](const auto& s) { return s.volume == 0.5; }, milliseconds(500), mark));
    // The waits must fit inside the 1 s fade for fading() to hold: 200 ms, at most 500 ms for the
    // snapshot, then 200 ms make 900 ms.
    spin(milliseconds(200));
    EXPECT_TRUE(p.engine.fading());
    // The curve never exceeds 1, so neither player may be louder than the set 0.5; the 1e-9
    // absorbs rounding from the division by 100.
    EXPECT_LE(reported_volume(p.secondary()), 0.5 + 1e-9);
    EXPECT_LE(reported_volume(p.primary()), 0.5 + 1e-9);
    ASSERT_TRUE(wait_until([&] { return !p.engine.fading(); }, seconds(3)));
    spin(milliseconds(150));
    EXPECT_DOUBLE_EQ(reported_volume(p.secondary()), 0.5);
    // The idle primary must also rest at 0.5 rather than at full volume, since the next item opens
    // there.
    EXPECT_DOUBLE_EQ(reported_volume(p.primary()), 0.5);
    EXPECT_DOUBLE_EQ(p.engine.current().volume, 0.5);
}

TEST(CrossfadeEngine, ExclusiveAudioSettlesTheFadeAndKeepsPlaying) {
    Pair p;
    p.arm(a_tone("xf_long.flac", 2.5), b_tone(), milliseconds(1000));
    ASSERT_TRUE(p.fadeStarts());
    spin(milliseconds(300));
    EnginePreferences prefs;
    prefs.exclusiveAudio = true;
    run(p.engine.applyPreferences(prefs));
    spin(milliseconds(200));
    EXPECT_FALSE(p.engine.fading());
    EXPECT_FALSE(p.engine.primaryActive());  // the incoming item goes on where it is
    EXPECT_EQ(p.engine.current().status, PlaybackStatus::playing);
    EXPECT_EQ(p.engine.current().source, b_tone());
    EXPECT_EQ(p.primary().current().status, PlaybackStatus::idle);
    EXPECT_DOUBLE_EQ(reported_volume(p.secondary()), 1.0);

    // With exclusive audio on, a crossfade announcement becomes a gapless successor of the primary.
    Pair q;
    // Applied before the announcement, because the preference decides how prepareNext treats the
    // successor.
    run(q.engine.applyPreferences(prefs));
    // Kept paused at the start so that the playlist cannot advance while its entries are counted.
    q.arm(a_tone("xf_long.flac", 2.5), b_tone(), milliseconds(0), false);
    EXPECT_FALSE(q.engine.armed());
    EXPECT_TRUE(wait_until([&] {
        int64_t count = 0;
        mpv_get_property(static_cast<MpvEngine&>(q.primary()).player()->handle, "playlist-count", MPV_FORMAT_INT64, &count);
        // Two entries are the current item and its appended successor. The count starts at 0, so a
        // failed read cannot pass for success.
        return count == 2;
    }, seconds(2)));
    // No source here means that the standby player was never given B.
    EXPECT_FALSE(q.secondary().current().source);
}

TEST(CrossfadeEngine, TheSameAnnouncementDoesNotReopenTheStandby) {
    Pair p;
    // Attached to the standby before anything is opened, so its first load is counted too.
    Recorder standby(p.secondary());
    const MediaSource a = a_tone("xf_long.flac", 2.5), b = b_tone();
    run(p.engine.open(a, false));
    auto loads = [&] {
        // Each opening of the standby shows as one loading snapshot, which makes this count the
        // number of times B was opened.
        return std::count_if(standby.all().begin(), standby.all().end(), [](const auto& s) { return is(s, PlaybackStatus::loading); });
    };
    run(p.engine.prepareNext(b, kFade));
    run(p.engine.prepareNext(b, kFade));
    spin(milliseconds(100));
    EXPECT_EQ(loads(), 1);
    // A different fade length makes it a new announcement, even for the same source, and the
    // standby is loaded again. It arms although 2.5 s is too short for two 2 s fades.
    run(p.engine.prepareNext(b, 2 * kFade));
    spin(milliseconds(100));
    EXPECT_EQ(loads(), 2);
    EXPECT_TRUE(p.engine.armed());
    // Announcing nothing withdraws the successor: the engine disarms and the standby is unloaded
    // instead of being left paused.
    run(p.engine.prepareNext(std::nullopt));
    EXPECT_FALSE(p.engine.armed());
    spin(milliseconds(100));
    EXPECT_EQ(p.secondary().current().status, PlaybackStatus::idle);
}

}  // namespace
}  // namespace kestova::engine
