// What the queue tests share: a container with a scripted engine, playback preferences held in
// memory, a clock that the test moves, and helpers that run the event loop.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/playback/playback_state.hpp"
#include "scripted_engine.hpp"

namespace kestova::playback::testing {

inline void settle(int turns = 10) {
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void run(QCoro::Task<void> task) {
    QCoro::waitFor(std::move(task));
    settle();
}

// Playback preferences in memory: `json` is the stored "playback" record; loaded unless asked not to.
inline std::shared_ptr<app::PlaybackPrefsController> prefs_controller(QJsonObject json, bool load = true) {
    auto stored = std::make_shared<QJsonObject>(std::move(json));
    app::PrefsStores stores;
    stores.playbackRead = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    stores.playbackWrite = [](QVariantMap) -> QCoro::Task<void> { co_return; };
    stores.settingsRead = [stored](QString key) -> QCoro::Task<QJsonValue> {
        co_return key == QLatin1String("playback") ? QJsonValue(*stored) : QJsonValue();
    };
    stores.settingsWrite = [stored](QString key, QJsonValue v) -> QCoro::Task<void> {
        if (key == QLatin1String("playback")) *stored = v.toObject();
        co_return;
    };
    auto c = std::make_shared<app::PlaybackPrefsController>(stores);
    if (load) QCoro::waitFor(c->load());
    return c;
}

class FakeClock final : public Clock {
public:
    QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    QDateTime now() const override { return at; }
    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds after, bool periodic,
                                      std::function<void()> fire) override {
        auto t = std::make_shared<Timer>();
        t->due = at.addMSecs(after.count());
        t->every = periodic ? after : std::chrono::milliseconds(0);
        t->fire = std::move(fire);
        timers_.push_back(t);
        return std::make_unique<Handle>(t);
    }
    // Moves the time on, firing what falls due in order.
    void advance(std::chrono::milliseconds span) {
        const QDateTime end = at.addMSecs(span.count());
        for (;;) {
            std::shared_ptr<Timer> next;
            for (const auto& t : timers_)
                if (!t->cancelled && t->due <= end && (!next || t->due < next->due)) next = t;
            if (!next) break;
            at = next->due;
            if (next->every.count() > 0) {
                next->due = at.addMSecs(next->every.count());
            } else {
                next->cancelled = true;
            }
            next->fire();
        }
        at = end;
    }
    int running() const {
        int n = 0;
        for (const auto& t : timers_) n += t->cancelled ? 0 : 1;
        return n;
    }

private:
    struct Timer {
        QDateTime due;
        std::chrono::milliseconds every{0};
        std::function<void()> fire;
        bool cancelled = false;
    };
    struct Handle final : ClockTimer {
        explicit Handle(std::shared_ptr<Timer> t) : timer(std::move(t)) {}
        ~Handle() override { timer->cancelled = true; }
        std::shared_ptr<Timer> timer;
    };
    std::vector<std::shared_ptr<Timer>> timers_;
};

// A DJ controller that records what the playback side asked of it.
class FakeDj final : public DjAudioOwner {
public:
    std::vector<QString> calls;
    std::function<void()> onRelease;
    QCoro::Task<void> next() override {
        calls.push_back(QStringLiteral("next"));
        co_return;
    }
    QCoro::Task<void> toggleSession() override {
        calls.push_back(QStringLiteral("toggleSession"));
        co_return;
    }
    QCoro::Task<void> pauseAll() override {
        calls.push_back(QStringLiteral("pauseAll"));
        co_return;
    }
    QCoro::Task<void> shortcut(Shortcut key) override {
        calls.push_back(QStringLiteral("shortcut %1").arg(static_cast<int>(key)));
        co_return;
    }
    QCoro::Task<void> release() override {
        calls.push_back(QStringLiteral("release"));
        if (onRelease) onRelease();
        co_return;
    }
};

// A library of tracks in memory for the radio and the continuation.
class MemoryLibrary final : public LibraryApi {
public:
    std::vector<api::LibraryItem> items;
    QCoro::Task<api::LibraryPage> tracks(uint32_t, uint32_t) override {
        api::LibraryPage p;
        p.items = items;
        p.total = items.size();
        co_return p;
    }
};

inline api::LibraryItem library_item(int64_t id, const std::string& artist, bool video = false) {
    api::LibraryItem i;
    i.id = id;
    i.title = "Track " + std::to_string(id);
    i.path = "/music/" + std::to_string(id) + ".mp3";
    i.artist = artist;
    i.video = video;
    i.duration = 200;
    return i;
}

// A container with the scripted engine, in-memory preferences, a fake clock, files that are
// missing by library id, and an in-memory library.
struct Rig {
    explicit Rig(QJsonObject playbackPrefs = {}, std::vector<state::Override> more = {}) {
        prefs = prefs_controller(std::move(playbackPrefs));
        std::vector<state::Override> o{
            state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine)),
            state::overrideWithValue(app::playbackPrefsProvider, prefs),
            state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(clock)),
            state::overrideWithValue(libraryApiProvider, std::shared_ptr<LibraryApi>(library)),
            state::overrideWithValue(presenceCheckProvider, PresenceCheck([missing = missing](int64_t id) -> QCoro::Task<bool> {
                co_return missing->count(id) == 0;
            })),
        };
        for (auto& m : more) o.push_back(std::move(m));
        container = std::make_unique<state::Container>(std::move(o));
    }
    QueueController& queue() { return container->notifier(queueProvider); }
    const QueueState& state() { return container->read(queueProvider); }
    QString currentTitle() {
        const QueueEntry* e = state().current();
        return e ? e->title : QString();
    }

    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemoryLibrary> library = std::make_shared<MemoryLibrary>();
    std::shared_ptr<std::set<int64_t>> missing = std::make_shared<std::set<int64_t>>();
    std::shared_ptr<app::PlaybackPrefsController> prefs;
    std::unique_ptr<state::Container> container;
};

// Stores that keep nothing: nothing was stored, every write is forgotten.
class NullPlaybackStore final : public PlaybackStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(PlaybackBatch) override { co_return; }
};
class NullSettingsStore final : public SettingsStore {
public:
    QCoro::Task<QJsonValue> read(QString) override { co_return QJsonValue(); }
    QCoro::Task<void> write(QString, QJsonValue) override { co_return; }
};

// The playback-state table in memory, texts by key (a value of none deletes its key); each read
// and write finishes on a later turn, so that saves in a row overlap as against the core.
// `failNext` fails the next write.
class MemoryPlaybackStore final : public PlaybackStore {
public:
    std::map<QString, QString> texts;
    std::vector<QString> writes;
    bool failNext = false;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!texts.count(key)) co_return std::nullopt;
        std::optional<QString> copy = texts[key];
        co_return copy;
    }
    QCoro::Task<void> write(PlaybackBatch batch) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        if (std::exchange(failNext, false)) throw std::runtime_error("core: disk full");
        for (auto& [k, v] : batch) {
            writes.push_back(v.value_or(QString()));
            if (v)
                texts[k] = *v;
            else
                texts.erase(k);
        }
    }
};

// What a container playing through a real engine needs: that engine, default preferences, a fake
// clock, an empty library whose files are all present, stores that keep nothing (or `settings`).
inline std::vector<state::Override> real_engine_overrides(std::shared_ptr<MediaEngine> engine,
                                                          std::shared_ptr<SettingsStore> settings = nullptr) {
    if (!settings) settings = std::make_shared<NullSettingsStore>();
    return {
        state::overrideWithValue(mediaEngineProvider, std::move(engine)),
        state::overrideWithValue(app::playbackPrefsProvider, prefs_controller(QJsonObject{})),
        state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(std::make_shared<FakeClock>())),
        state::overrideWithValue(libraryApiProvider, std::shared_ptr<LibraryApi>(std::make_shared<MemoryLibrary>())),
        state::overrideWithValue(presenceCheckProvider, PresenceCheck([](int64_t) -> QCoro::Task<bool> { co_return true; })),
        state::overrideWithValue(playbackStoreProvider, std::shared_ptr<PlaybackStore>(std::make_shared<NullPlaybackStore>())),
        state::overrideWithValue(settingsStoreProvider, std::move(settings)),
    };
}

// A presence check that answers "present" after a moment, so that loads stay under way across
// a few turns of the event loop.
inline state::Override slow_presence_check() {
    return state::overrideWithValue(presenceCheckProvider, PresenceCheck([](int64_t) -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return true;
    }));
}

inline QueueEntry library_entry(const char* title, int64_t id, bool video = false) {
    QueueEntry e = entry(title, video);
    e.libraryId = id;
    return e;
}

}  // namespace kestova::playback::testing
