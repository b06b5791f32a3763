// The system media synchronisation against a recording service: when it sends, what it sends,
// and what the buttons do, in queue and in DJ mode.
#include <gtest/gtest.h>

#include "kestova/core_client/corva_lib.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

namespace {

class RecordingApi final : public SystemMediaApi {
public:
    std::vector<api::SystemMediaState> sent;
    bool failing = false;
    std::optional<std::string> coreFailure;  // thrown as the core's error when set
    // The sending end of the button stream. It is null until `buttons()` has been called, and a
    // further call replaces it, so a test may push only once the synchronisation is listening.
    std::shared_ptr<state::Pipe<std::string>> pipe;
    state::Stream<std::string> buttons() override {
        auto [stream, p] = state::Stream<std::string>::pipe();
        pipe = p;
        return stream;
    }
    void update(const api::SystemMediaState& s) override {
        // Both failures throw before the state is recorded, so `sent` holds accepted updates only.
        // The core's error wins when both are set.
        if (coreFailure) throw ui::CoreError(*coreFailure);
        if (failing) throw std::runtime_error("no window");
        sent.push_back(s);
    }
};

// A base class and not a member of the rig below: bases are constructed in the order they are
// listed, before any member, so `api` already exists when `Rig` takes it in its overrides.
struct ApiHolder {
    std::shared_ptr<RecordingApi> api = std::make_shared<RecordingApi>();
};

struct SyncRig : ApiHolder, Rig {
    SyncRig() : Rig({}, {state::overrideWithValue(systemMediaApiProvider, std::shared_ptr<SystemMediaApi>(api))}) {
        // Creates the synchronisation up front, so that it is there before a test starts to play.
        container->notifier(systemMediaProvider);
    }
    // A snapshot as the engine publishes it, `later` after the previous one.
    void at(std::chrono::milliseconds later, microseconds position, PlaybackStatus status = PlaybackStatus::playing) {
        // The clock moves first, so the snapshot is judged at its new time; the other order would
        // make a normal advance look like a jump.
        clock->advance(later);
        engine->at(position, status);
        settle();
    }
};

}  // namespace

TEST(SystemMediaSignature, NamesTheEntryAndTheWholeSeconds) {
    // Equal values at two addresses: the signature must tell entries apart by identity, not by
    // content.
    int a = 0, b = 0;
    EXPECT_EQ(system_media_signature(nullptr, true, true, true, 5s), QString());
    const QString s = system_media_signature(&a, true, false, true, 61'900ms);
    EXPECT_TRUE(s.endsWith(QStringLiteral("|true|false|true|61"))) << s.toStdString();
    EXPECT_EQ(s, system_media_signature(&a, true, false, true, 61'001ms));  // truncated seconds
    EXPECT_NE(s, system_media_signature(&b, true, false, true, 61'900ms));
    EXPECT_NE(s, system_media_signature(&a, false, false, true, 61'900ms));
}

TEST(SystemMediaSync, SendsOnChangesDriftAndEveryTenSecondsWhilePlaying) {
    SyncRig rig;
    run(rig.queue().playAll({entry("a"), entry("b")}));
    ASSERT_FALSE(rig.api->sent.empty());
    // A reference into the vector: the next send may reallocate it, so it is read here and not
    // after the steps below.
    const api::SystemMediaState& first = rig.api->sent.back();
    EXPECT_TRUE(first.active);
    EXPECT_TRUE(first.playing);
    EXPECT_EQ(first.title, "a");
    EXPECT_EQ(first.artist, "Artist");
    EXPECT_TRUE(first.canNext);
    EXPECT_TRUE(first.canPrevious);
    EXPECT_EQ(first.durationMs, 180'000u);

    struct Step {
        std::chrono::milliseconds later;
        microseconds position;
        PlaybackStatus status;
        bool sends;
        const char* why;
    };
    const auto playing = PlaybackStatus::playing, paused = PlaybackStatus::paused;
    // The steps build on each other, so their order matters. The position is held against the last
    // one sent plus the time played since. After the send at 10 s, 250 ms later 10.25 s is due: 13
    // s is 2.75 s off and is sent. Next 13.25 s is due: 14.25 s is 1 s off and is not. While
    // paused the due position stands still, so 20 s of waiting sends nothing, but 30 s against
    // 14.5 s does.
    const Step steps[] = {
        {250ms, 250ms, playing, false, "in step with the clock"},
        {9'500ms, 9'750ms, playing, false, "9.75 s after the send"},
        {250ms, 10'000ms, playing, true, "10 s after the send"},
        {250ms, 13'000ms, playing, true, "a seek of more than 2 s"},
        {250ms, 14'250ms, playing, false, "a seek of 1 s"},
        {250ms, 14'500ms, paused, true, "pause changes the signature"},
        {20'000ms, 14'500ms, paused, false, "paused: no periodic refresh"},
        {250ms, 30'000ms, paused, true, "a seek of more than 2 s while paused"},
        {250ms, 30'000ms, playing, true, "resume"},
    };
    for (const Step& s : steps) {
        const std::size_t before = rig.api->sent.size();
        rig.at(s.later, s.position, s.status);
        // Checks whether a step sends, not how many times.
        EXPECT_EQ(rig.api->sent.size() > before, s.sends) << s.why;
    }
    EXPECT_EQ(rig.api->sent.back().positionMs, 30'000u);
}

TEST(SystemMediaSync, ButtonsDriveTheQueueAndFailuresAreLoggedOnce) {
    SyncRig rig;
    run(rig.queue().playAll({entry("a"), entry("b")}));
    rig.api->pipe->push("play");  // playing already: asked again, nothing is loaded
    settle();
    EXPECT_EQ(rig.engine->plays, 1);
    EXPECT_EQ(rig.engine->opens.size(), 1u);
    // Stop is handled as a pause: the engine counts one, and the queue can still move on to "b"
    // below.
    rig.api->pipe->push("stop");
    settle();
    EXPECT_EQ(rig.engine->pauses, 1);
    rig.api->pipe->push("pause");  // paused already: asked again
    settle();
    EXPECT_EQ(rig.engine->pauses, 2);
    rig.api->pipe->push("next");
    settle();
    EXPECT_EQ(rig.currentTitle(), QStringLiteral("b"));
    rig.api->pipe->push("something");
    settle();

    rig.api->failing = true;
    // The status changes with each call, so each one has something to send and runs into the
    // failure.
    rig.at(250ms, 0us, PlaybackStatus::paused);
    rig.at(250ms, 0us, PlaybackStatus::playing);  // a second failure: no second log line, no throw
    rig.api->failing = false;
    rig.at(250ms, 0us, PlaybackStatus::paused);
    // The recovered service receives the paused state, so earlier failures have not ended the
    // synchronisation.
    EXPECT_FALSE(rig.api->sent.back().playing);
}

TEST(SystemMediaSync, SkipsPressedWhileOneStillLoadsAreTakenIntoIt) {
    // Built from the parts and not as a `SyncRig`, because the rig also needs the slow presence
    // check, which keeps a load open long enough for further presses to fall into it.
    ApiHolder holder;
    Rig rig({}, {state::overrideWithValue(systemMediaApiProvider, std::shared_ptr<SystemMediaApi>(holder.api)),
                 slow_presence_check()});
    rig.container->notifier(systemMediaProvider);
    std::vector<QueueEntry> list;
    for (const char* title : {"a", "b", "c", "d", "e", "f"}) list.push_back(library_entry(title, static_cast<int64_t>(list.size()) + 1));
    run(rig.queue().playAll(list));
    // Presses `times` at once and waits until the load they make has prepared the next entry (its end).
    auto press = [&](const char* name, int times) {
        // Counted before the presses, so that a load that finishes quickly is not missed.
        const std::size_t prepared = rig.engine->prepared.size();
        for (int i = 0; i < times; ++i) holder.api->pipe->push(name);
        EXPECT_TRUE(wait_until([&] { return rig.engine->prepared.size() > prepared; })) << name;
        settle();
    };
    press("next", 4);
    // The first press starts loading "b" and the other three fall into that load: "c", "d" and "e"
    // are neither opened nor reached later.
    EXPECT_EQ(rig.engine->opens, (std::vector<QString>{"a.mp3", "b.mp3"}));
    press("next", 1);  // that load is done: a new press counts
    EXPECT_EQ(rig.currentTitle(), QStringLiteral("c"));
    // One step back from "c", not three. The opens are then a, b, c, b, which makes the four
    // checked below.
    press("previous", 3);
    EXPECT_EQ(rig.currentTitle(), QStringLiteral("b"));
    EXPECT_EQ(rig.engine->opens.size(), 4u);
}

// The warnings logged while one lives.
class Warnings {
public:
    Warnings() { previous_ = qInstallMessageHandler(&Warnings::collect); }
    ~Warnings() { qInstallMessageHandler(previous_); }
    // Static because a Qt message handler is a plain function with no object to write to. The list
    // therefore outlives an instance, and the test clears it for each case.
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Other message types are dropped, not passed on to the previous handler.
        if (type == QtWarningMsg) lines() << text;
    }
    QtMessageHandler previous_;
};

TEST(SystemMediaSync, AnExpectedConditionIsLoggedOnOneLineAFaultWithItsBackTrace) {
    // The first text has a cause but no back trace: its parts are joined with a colon on one line.
    // The second has a back trace and is logged with its line breaks intact.
    const struct {
        std::string core;
        QString logged;
    } cases[] = {
        {"could not connect to the session bus\n\nCaused by:\n    Failed to open bus (No such file or directory)",
         "system media controls: CoreError(could not connect to the session bus: Failed to open bus (No such file or directory))"},
        {"bus thread gone\n\nStack backtrace:\n   0: frame one\n   1: frame two",
         "system media controls: CoreError(bus thread gone\n\nStack backtrace:\n   0: frame one\n   1: frame two)"},
    };
    for (const auto& c : cases) {
        // Declared before the rig and so destroyed after it: warnings from the rig's construction
        // and teardown are collected too.
        Warnings warnings;
        Warnings::lines().clear();
        SyncRig rig;
        rig.api->coreFailure = c.core;
        run(rig.queue().playAll({entry("a")}));
        // The changed status makes another attempt, which fails as well. The whole list is
        // compared, so a repeated line or an unrelated warning would fail the test.
        rig.at(250ms, 0us, PlaybackStatus::paused);
        EXPECT_EQ(Warnings::lines(), QStringList{c.logged});
    }
}

TEST(SystemMediaSync, ShowsAndDrivesTheDjDecksWhileTheyOwnTheAudio) {
    SyncRig rig;
    run(rig.queue().playAll({entry("a")}));
    DjState dj;
    dj.crossfader = 0.5;
    // The deck with a track is not set playing, and the playing deck has no track. The playing one
    // decides what is shown, so the title falls back to the general one and "Left" does not
    // appear.
    dj.decks[0].track = DjTrack{QStringLiteral("Left"), QStringLiteral("L"), std::nullopt};
    dj.decks[1].snapshot.status = PlaybackStatus::playing;
    rig.container->notifier(djProvider).set(dj);
    auto owner = std::make_shared<FakeDj>();
    rig.container->notifier(djAudioOwnerProvider).claim(owner);
    settle();
    const api::SystemMediaState& s = rig.api->sent.back();
    EXPECT_EQ(s.title, kDjTitle);  // the second deck has no track
    EXPECT_EQ(s.album, kDjAlbum);
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(s.playing);
    EXPECT_FALSE(s.canPrevious);

    const std::size_t before = rig.api->sent.size();
    // The count is checked without settling, so the three refreshes must happen while the clock
    // advances.
    rig.clock->advance(3s);  // every second
    EXPECT_EQ(rig.api->sent.size(), before + 3);
    rig.api->pipe->push("play");  // a deck plays: only a refresh
    rig.api->pipe->push("pause");
    rig.api->pipe->push("previous");
    settle();
    // Of the three presses only the pause reaches the owner; previous does nothing here, in line
    // with `canPrevious` being false.
    EXPECT_EQ(owner->calls, (std::vector<QString>{QStringLiteral("pauseAll")}));

    // Back to queue mode: the first synchronisation sends even though nothing else changed.
    rig.container->notifier(djAudioOwnerProvider).clear();
    settle();
    EXPECT_EQ(rig.api->sent.back().title, "a");
}
