// The now-playing view model against the real queue and a scripted engine.
#include "kestova/playback/now_playing.hpp"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include "scripted_engine.hpp"
#include "kestova/playback/vinyl.hpp"
#include "kestova/shell/shell_services.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;

namespace {
// Several passes, because handling one event can post another. It doesn't wait for time to pass,
// so it suits queued updates but not timers.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}
// Spins an event loop until the coroutine has finished, so the code after it sees the completed
// change.
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
}  // namespace

TEST(NowPlayingModel, FollowsTheEntryVinylAndLastLocation) {
    auto engine = std::make_shared<ScriptedEngine>();
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine))});
    NowPlayingModel model;
    // The model gets its state from this container; with an empty queue it reports no entry and
    // the default location.
    model.setContainer(&c);
    EXPECT_FALSE(model.hasEntry());
    EXPECT_FALSE(model.inLibrary());
    EXPECT_EQ(model.lastLocation(), QStringLiteral("/listen/music/tracks"));

    QueueEntry online = entry("Clip");
    online.onlineVideoId = QStringLiteral("abc");
    // Without an album the subtitle is the artist alone, with no separator left over.
    online.album.reset();
    QueueEntry song = entry("Song");
    song.libraryId = 7;
    song.album = QStringLiteral("Album");
    song.qualityLabel = QStringLiteral("FLAC");
    // The song is first in the list and index 0 starts it; next() below then moves to the online
    // entry.
    run(c.notifier(queueProvider).playAll({song, online}, 0));
    settle();
    EXPECT_TRUE(model.hasEntry());
    EXPECT_TRUE(model.inLibrary());
    EXPECT_FALSE(model.online());
    EXPECT_EQ(model.album(), QStringLiteral("Album"));
    EXPECT_EQ(model.subtitle(), QStringLiteral("Artist · Album"));
    EXPECT_EQ(model.qualityLabel(), QStringLiteral("FLAC"));

    run(c.notifier(queueProvider).next());
    settle();
    EXPECT_TRUE(model.online());
    EXPECT_FALSE(model.inLibrary());  // an online entry has no heart
    EXPECT_EQ(model.subtitle(), QStringLiteral("Artist"));

    EXPECT_FALSE(model.vinyl());
    model.toggleVinyl();
    settle();
    EXPECT_TRUE(model.vinyl());
    // The toggle went through the model, yet the provider shows it too: the mode lives in the
    // container, not in the model.
    EXPECT_TRUE(c.read(vinylModeProvider));

    c.notifier(shell::lastLocationProvider).set(QStringLiteral("/listen/music/albums"));
    settle();
    EXPECT_EQ(model.lastLocation(), QStringLiteral("/listen/music/albums"));

    model.sleepAtEndOfTrack();
    settle();
    // Sleeping at the end of the track is active but has no deadline, hence the two separate
    // flags.
    EXPECT_TRUE(model.sleepActive());
    EXPECT_FALSE(model.sleepTimed());
    model.sleepCancel();
    settle();
    EXPECT_FALSE(model.sleepActive());
}

TEST(NowPlayingModel, FavouriteOutsideTheLibraryDoesNothing) {
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>())});
    run(toggleCurrentFavorite(c));  // nothing plays
    QueueEntry file = entry("File");
    file.libraryId.reset();
    run(c.notifier(queueProvider).playAll({file}, 0));
    run(toggleCurrentFavorite(c));  // no library id: the library is never asked
    // ASSERT leaves the test on a null entry, which protects the dereference on the next line.
    ASSERT_NE(c.read(queueProvider).current(), nullptr);
    EXPECT_FALSE(c.read(queueProvider).current()->favorite);
}

// A capture can be taken once. Taking it uses up the flight but not the stored rectangle, which
// rectOf still returns at the end. An invalid QRectF stands for no flight.
TEST(NowPlayingModel, OnlyTheFirstCoverAfterACaptureFlies) {
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>())});
    NowPlayingModel model;
    model.setContainer(&c);
    EXPECT_FALSE(model.takeCoverOrigin(false).isValid());  // no capture: the cover stands in place
    c.read(coverOriginProvider)->capture(QStringLiteral("bar"), QRectF(10, 700, 56, 56));
    EXPECT_EQ(model.takeCoverOrigin(false), QRectF(10, 700, 56, 56));
    EXPECT_FALSE(model.takeCoverOrigin(false).isValid());  // taken once
    c.read(coverOriginProvider)->capture(QStringLiteral("bar"), QRectF(10, 700, 56, 56));
    // With reduced motion the capture is still used up, so the next call gets nothing even though
    // it allows motion.
    EXPECT_FALSE(model.takeCoverOrigin(true).isValid());  // reduced motion drops it
    EXPECT_FALSE(model.takeCoverOrigin(false).isValid());
    EXPECT_EQ(c.read(coverOriginProvider)->rectOf(QStringLiteral("bar")), QRectF(10, 700, 56, 56));
}
