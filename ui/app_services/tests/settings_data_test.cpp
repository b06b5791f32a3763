// Preferences against in-memory stores on a real event loop.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFuture>
#include <QtCore/QJsonDocument>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kestova/app_services/settings_data.hpp"

using namespace kestova::app;
using namespace std::chrono_literals;

namespace {

// In-memory stores for the controllers. The functions from stores() hold a pointer to this object,
// so it must outlive each controller and each write still waiting; several controllers may share
// one object and its log.
struct FakeStores {
    QMap<QString, QString> playback;
    QMap<QString, QJsonValue> settings;
    QStringList log;  // every write in order: "kv:theme=light", "appearance"
    // Delays writes only; reads answer at once, so a load never waits for it.
    std::chrono::milliseconds delay{0};
    // Makes settingsRead throw; playbackRead still answers.
    bool failReads = false;

    PrefsStores stores() {
        PrefsStores s;
        s.playbackRead = [this](QString key) -> QCoro::Task<std::optional<QString>> {
            if (playback.contains(key)) co_return playback.value(key);
            co_return std::nullopt;
        };
        // A null value removes the key and is logged as "key=". QVariantMap iterates in key order,
        // so a single call with both keys would log "kv:lang" before "kv:theme"; the order
        // expected further down therefore needs separate calls.
        s.playbackWrite = [this](QVariantMap changes) -> QCoro::Task<void> {
            // The wait comes before the change, so the maps and the log show finished writes, not
            // started ones.
            co_await wait();
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                if (it.value().isNull()) {
                    playback.remove(it.key());
                    log << it.key() + "=";
                } else {
                    playback[it.key()] = it.value().toString();
                    log << it.key() + "=" + it.value().toString();
                }
            }
        };
        s.settingsRead = [this](QString key) -> QCoro::Task<QJsonValue> {
            // Thrown inside a coroutine, so the error reaches the caller when it awaits the task.
            if (failReads) throw std::runtime_error("the settings store is gone");
            // A missing key reads as JSON null, which the parsing takes as "use the defaults".
            co_return settings.value(key, QJsonValue(QJsonValue::Null));
        };
        s.settingsWrite = [this](QString key, QJsonValue value) -> QCoro::Task<void> {
            co_await wait();
            settings[key] = value;
            log << key;
        };
        return s;
    }

    QCoro::Task<void> wait() {
        // Without a delay nothing suspends, and a write ends within the call that started it.
        if (delay == 0ms) co_return;
        QTimer t;
        t.setSingleShot(true);
        t.start(delay);
        co_await t;
    }
};

// The brackets let the parser take a bare "null" or number, since a JSON document in Qt holds an
// array or an object at the top. Malformed text gives an undefined value.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0); }

// Runs a task to its end on the event loop.
void run(QCoro::Task<void> task) {
    QEventLoop loop;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters, because captures would die
    // with the temporary closure while the coroutine is still suspended. If the task throws, done
    // stays false and the wait ends at the timeout.
    [](QCoro::Task<void> t, bool& d, QEventLoop& l) -> QCoro::Task<void> {
        co_await std::move(t);
        d = true;
        l.quit();
    }(std::move(task), done, loop);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    // A task that ended without suspending has already called quit(), which has no effect on a
    // loop that is not running; entering the loop then would block until the timeout.
    if (!done) loop.exec();
    // The assertion leaves only this function; the calling test goes on with the failure recorded.
    ASSERT_TRUE(done);
}

// Runs the event loop for a fixed time, for tasks that a test started and dropped and so cannot
// await.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(Preferences, LoadsLenientlyMemberByMember) {
    struct Case {
        const char* name;
        std::optional<QString> theme, lang;
        const char* appearance;
        std::function<void(const AppearancePrefs&)> check;
    };
    // A bad member costs only itself: a textScale given as text falls back to 1.0 while
    // reduceMotion beside it is still taken. An unknown theme becomes dark, an unknown language
    // none.
    const std::vector<Case> cases = {
        {"empty stores: defaults", {}, {}, "null", [](auto& p) { EXPECT_EQ(p, AppearancePrefs{}); }},
        {"scale clamped", {}, {}, R"({"textScale": 2})", [](auto& p) { EXPECT_DOUBLE_EQ(p.textScale, 1.3); }},
        {"scale as text falls back", {}, {}, R"({"textScale": "1.2", "reduceMotion": true})",
         [](auto& p) { EXPECT_DOUBLE_EQ(p.textScale, 1.0); EXPECT_TRUE(p.reduceMotion); }},
        {"unknown language and theme", "blue", "de", "null",
         [](auto& p) { EXPECT_EQ(p.theme, ThemePref::dark); EXPECT_FALSE(p.language); }},
        {"stored values", "system", "mg", R"({"density": "compact", "playColor": "green", "coverBackdrop": false})",
         [](auto& p) {
             EXPECT_EQ(p.theme, ThemePref::system);
             EXPECT_EQ(p.language, QString("mg"));
             EXPECT_EQ(p.density, Density::compact);
             EXPECT_EQ(p.playColor, "green");
             EXPECT_FALSE(p.coverBackdrop);
         }},
        {"not an object", {}, {}, "[1, 2]", [](auto& p) { EXPECT_EQ(p, AppearancePrefs{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(appearance_from(c.theme, c.lang, json(c.appearance)));
    }

    struct PCase {
        const char* name;
        std::optional<QString> resume;
        const char* playback;
        std::function<void(const PlaybackPrefs&)> check;
    };
    // Subtitles have three stored forms: an absent key means not chosen, null means "none" was
    // chosen, and text is a chosen language. A value of the wrong type counts as not chosen.
    // Crossfade is cut to whole seconds before the check against the list, so 4.9 gives 4, while 5
    // is not listed and gives 0.
    const std::vector<PCase> pcases = {
        {"empty: defaults", {}, "null", [](auto& p) { EXPECT_EQ(p, PlaybackPrefs{}); }},
        {"crossfade 5 not in the list", {}, R"({"crossfadeSecs": 5})", [](auto& p) { EXPECT_EQ(p.crossfadeSecs, 0); }},
        {"crossfade 4.9 truncated", {}, R"({"crossfadeSecs": 4.9})", [](auto& p) { EXPECT_EQ(p.crossfadeSecs, 4); }},
        {"null subtitles stay none", {}, R"({"subtitleLanguage": null})",
         [](auto& p) { EXPECT_FALSE(p.engine.subtitleLanguage); EXPECT_TRUE(p.subtitleChosen); }},
        {"no subtitles stored: not chosen", {}, R"({"gapless": true})", [](auto& p) { EXPECT_FALSE(p.subtitleChosen); }},
        {"stored subtitles are a choice", {}, R"({"subtitleLanguage": "de"})",
         [](auto& p) { EXPECT_EQ(p.engine.subtitleLanguage, QString("de")); EXPECT_TRUE(p.subtitleChosen); }},
        {"malformed subtitles fall back alone", "0", R"({"subtitleLanguage": 7, "gapless": false})",
         [](auto& p) {
             EXPECT_FALSE(p.subtitleChosen);
             EXPECT_FALSE(p.gapless);
             EXPECT_FALSE(p.resume);
         }},
    };
    for (const auto& c : pcases) {
        SCOPED_TRACE(c.name);
        c.check(playback_from(c.resume, json(c.playback)));
    }
}

TEST(Preferences, ViewSettingsCombineTheStoredAndThePlatformWishes) {
    struct Case {
        const char* name;
        const char* appearance;
        PlatformViewSettings platform;
        ViewSettings expected;
    };
    // The clamp applies to the stored scale alone, before the platform factor: 2 becomes 1.3, but
    // 1.2 * 1.25 gives 1.5 and stays above 1.3. A platform factor of 0 is ignored, and either side
    // can switch motion reduction on.
    const std::vector<Case> cases = {
        {"defaults", "{}", {}, {1.0, false, Density::comfortable}},
        {"stored scale, clamped", R"({"textScale": 2})", {}, {1.3, false, Density::comfortable}},
        {"platform scale multiplies", R"({"textScale": 1.2})", {1.25, false}, {1.5, false, Density::comfortable}},
        {"platform scale that is no factor", R"({"textScale": 0.9})", {0.0, false}, {0.9, false, Density::comfortable}},
        {"preference reduces motion", R"({"reduceMotion": true})", {}, {1.0, true, Density::comfortable}},
        {"platform reduces motion", R"({"reduceMotion": false})", {1.0, true}, {1.0, true, Density::comfortable}},
        {"compact lists", R"({"density": "compact"})", {}, {1.0, false, Density::compact}},
    };
    for (const Case& c : cases) {
        const ViewSettings v = view_settings(appearance_from(std::nullopt, std::nullopt, json(c.appearance)), c.platform);
        EXPECT_DOUBLE_EQ(v.textScale, c.expected.textScale) << c.name;
        EXPECT_EQ(v.reduceMotion, c.expected.reduceMotion) << c.name;
        EXPECT_EQ(v.density, c.expected.density) << c.name;
    }
}

TEST(Preferences, RoundTripThroughTheStoredForm) {
    AppearancePrefs a;
    a.theme = ThemePref::light;
    a.textScale = 1.2;
    a.density = Density::compact;
    a.playColor = "green";
    // The theme is passed beside the record because it is stored under a key of its own, as the
    // language is.
    EXPECT_EQ(appearance_from(theme_name(a.theme), std::nullopt, appearance_json(a)), a);
    PlaybackPrefs p;
    // No language together with subtitleChosen is the explicit "none"; it has to come back as a
    // choice and not as an absent key.
    p.engine.subtitleLanguage = std::nullopt;
    p.subtitleChosen = true;
    p.crossfadeSecs = 12;
    p.autoplay = false;
    EXPECT_EQ(playback_from(std::nullopt, playback_json(p)), p);
    EXPECT_FALSE(playback_json(p).contains("resume"));
}

TEST(Preferences, UnchosenSubtitlesFollowTheInterfaceLanguageAndAreNotStored) {
    struct Case {
        const char* name;
        const char* playback;
        const char* language;
        std::optional<QString> effective;
        bool stored;  // the record written back holds "subtitleLanguage"
    };
    // Without a choice the subtitles follow the interface language, and French is used when that
    // is empty.
    const std::vector<Case> cases = {
        {"nothing stored, English", "null", "en", QString("en"), false},
        {"nothing stored, French", "{}", "fr", QString("fr"), false},
        {"nothing stored, no language known", "{}", "", QString("fr"), false},
        {"English chosen, French interface", R"({"subtitleLanguage": "en"})", "fr", QString("en"), true},
        {"none chosen", R"({"subtitleLanguage": null})", "en", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaybackPrefs p = playback_from(std::nullopt, json(c.playback));
        EXPECT_EQ(effective_engine(p, QString::fromLatin1(c.language)).subtitleLanguage, c.effective);
        EXPECT_EQ(playback_json(p).contains("subtitleLanguage"), c.stored);
        // Writing back must not turn the followed language into a choice, or the subtitles would
        // stop following a later change of the interface language.
        EXPECT_EQ(playback_from(std::nullopt, playback_json(p)), p);
    }
}

TEST(Preferences, SavesWriteOnlyWhatChangedInOrder) {
    FakeStores fake;
    AppearanceController appearance(fake.stores());
    run(appearance.load());

    AppearancePrefs density = appearance.value();
    density.density = Density::compact;
    run(appearance.save(density));
    // Theme and language did not change, so their keys are not written.
    EXPECT_EQ(fake.log, QStringList{"appearance"});

    fake.log.clear();
    AppearancePrefs theme = appearance.value();
    theme.theme = ThemePref::light;
    theme.language = "fr";
    run(appearance.save(theme));
    // The single keys go first and the record last. The record is written even when only a key
    // changed, as the next save shows.
    EXPECT_EQ(fake.log, (QStringList{"kv:theme=light", "kv:lang=fr", "appearance"}));

    fake.log.clear();
    AppearancePrefs system = appearance.value();
    // No language is stored by removing the key, not by writing an empty text.
    system.language = std::nullopt;
    run(appearance.save(system));
    EXPECT_EQ(fake.log, (QStringList{"kv:lang=", "appearance"}));

    PlaybackPrefsController playback(fake.stores());
    run(playback.load());
    fake.log.clear();
    PlaybackPrefs off = playback.value();
    off.resume = false;
    run(playback.save(off));
    PlaybackPrefs on = playback.value();
    on.resume = true;
    run(playback.save(on));
    // Resume off is stored as "0"; on is the default and is stored by removing the key. The flag
    // never enters the "playback" record.
    EXPECT_EQ(fake.log, (QStringList{"kv:resume=0", "playback", "kv:resume=", "playback"}));
    EXPECT_FALSE(fake.settings["playback"].toObject().contains("resume"));
}

TEST(Preferences, AnEndedLoadIsAnnouncedOnceAndSeenAsLoaded) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        FakeStores fake;
        fake.settings["playback"] = json(R"({"crossfadeSecs": 4})");
        fake.failReads = fails;
        PlaybackPrefsController c(fake.stores());
        std::vector<std::pair<bool, int>> notices;  // loaded(), crossfade
        // loaded() is read inside the callback, so the test also proves that the flag is set
        // before the listeners are told.
        c.onChanged = [&](const PlaybackPrefs& p) { notices.emplace_back(c.loaded(), p.crossfadeSecs); };
        run(c.load());
        // A failed load goes on with the defaults, which the listeners are told of as well.
        EXPECT_EQ(notices, (std::vector<std::pair<bool, int>>{{true, fails ? 0 : 4}}));
    }
}

TEST(Preferences, OverlappingSavesEndWithTheNewestValue) {
    FakeStores fake;
    // Long enough that all three saves are made before the first write ends, as nothing runs the
    // event loop between them.
    fake.delay = 30ms;
    AppearanceController c(fake.stores());
    run(c.load());
    // Three quick saves while the first still writes: the value follows at once, the stores end
    // with the newest, and the middle value is never written.
    for (double scale : {1.1, 1.2, 1.3}) {
        AppearancePrefs p = c.value();
        p.textScale = scale;
        // The task is dropped on purpose: a QCoro task starts at once and runs on without its
        // handle.
        c.save(p);
        EXPECT_DOUBLE_EQ(c.value().textScale, scale);
    }
    // Two writes of 30 ms each fit well within this time.
    settle(300);
    EXPECT_DOUBLE_EQ(fake.settings["appearance"].toObject()["textScale"].toDouble(), 1.3);
    // Three saves make two writes: 1.1 is being written, 1.2 waits, and 1.3 takes its place before
    // the first write ends.
    EXPECT_EQ(fake.log, (QStringList{"appearance", "appearance"}));
}

// A record that could not be read is never replaced by the defaults: before a load succeeded
// (before it ended, or after it failed) a save changes nothing and writes nothing.
TEST(Preferences, NothingIsWrittenUntilALoadSucceeded) {
    FakeStores fake;
    fake.settings["appearance"] = json(R"({"density": "compact", "textScale": 1.2})");
    fake.failReads = true;
    AppearanceController c(fake.stores());
    // Taken before any load, so it holds the defaults; saving it would replace "compact" and 1.2
    // in the store.
    AppearancePrefs p = c.value();
    p.reduceMotion = true;
    run(c.save(p));  // before the load
    EXPECT_FALSE(c.value().reduceMotion);
    run(c.load());
    // loaded() says only that a load has ended; loadFailed() tells whether the values come from
    // the store.
    ASSERT_TRUE(c.loaded());
    EXPECT_TRUE(c.loadFailed());
    run(c.save(p));  // after it failed
    EXPECT_FALSE(c.value().reduceMotion);
    EXPECT_TRUE(fake.log.isEmpty());
    EXPECT_EQ(fake.settings["appearance"].toObject()["density"].toString(), "compact");

    // The store answers again: a new load ends the refusal, and a change keeps what was stored.
    fake.failReads = false;
    run(c.load());
    EXPECT_FALSE(c.loadFailed());
    EXPECT_EQ(c.value().density, Density::compact);
    // The value must be fetched again after the good load, since the old p still carries the
    // defaults for the other members.
    p = c.value();
    p.reduceMotion = true;
    run(c.save(p));
    EXPECT_EQ(fake.log, QStringList{"appearance"});
    EXPECT_EQ(fake.settings["appearance"].toObject()["textScale"].toDouble(), 1.2);
    EXPECT_TRUE(fake.settings["appearance"].toObject()["reduceMotion"].toBool());
}

// Stores whose every call waits until the test opens the gate; `answered` counts the calls that
// went on after it. The fakes copy what they need before waiting, so they outlive any owner.
struct GatedStores {
    // Shared, so that the gate and the counter can be used by calls still waiting. Finishing the
    // promise once releases all waiting calls, and later calls pass straight through.
    std::shared_ptr<QPromise<void>> gate = std::make_shared<QPromise<void>>();
    std::shared_ptr<int> answered = std::make_shared<int>(0);

    GatedStores() { gate->start(); }
    PrefsStores stores() const {
        const QFuture<void> opened = gate->future();
        const std::shared_ptr<int> count = answered;
        PrefsStores s;
        s.playbackRead = [opened, count](QString) -> QCoro::Task<std::optional<QString>> {
            // Captures live in the function object, which may be destroyed with its controller
            // during the wait; these locals live in the coroutine frame and stay valid. The other
            // three functions do the same.
            QFuture<void> f = opened;
            std::shared_ptr<int> n = count;
            co_await f;
            ++*n;
            co_return QStringLiteral("light");
        };
        s.playbackWrite = [opened, count](QVariantMap) -> QCoro::Task<void> {
            QFuture<void> f = opened;
            std::shared_ptr<int> n = count;
            co_await f;
            ++*n;
        };
        s.settingsRead = [opened, count](QString) -> QCoro::Task<QJsonValue> {
            QFuture<void> f = opened;
            std::shared_ptr<int> n = count;
            co_await f;
            ++*n;
            co_return QJsonValue(QJsonObject{{"textScale", 1.2}});
        };
        s.settingsWrite = [opened, count](QString, QJsonValue) -> QCoro::Task<void> {
            QFuture<void> f = opened;
            std::shared_ptr<int> n = count;
            co_await f;
            ++*n;
        };
        return s;
    }
    void open() const { gate->finish(); }
    // Waiting calls resume through the event loop, so it is turned here until n calls have
    // answered or 5 seconds have passed.
    bool waitAnswered(int n) const {
        QElapsedTimer t;
        t.start();
        while (*answered < n && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more turn lets a surplus call show itself; the exact comparison then fails for too
        // many answers as well as for too few.
        QCoreApplication::processEvents();
        return *answered == n;
    }
};

// The providers start load() and drop it; the container may go (a screen test that ends early,
// the app closing during start-up) while a store still has to answer. The late answers must not
// reach the destroyed controller (AddressSanitizer reports it when they do).
TEST(Preferences, AnswersAfterTheControllerIsGoneAreDropped) {
    {
        GatedStores gated;
        auto c = std::make_unique<AppearanceController>(gated.stores());
        // Runs as far as the first closed gate and stays suspended there when the controller is
        // destroyed.
        c->load();
        c.reset();
        gated.open();
        EXPECT_TRUE(gated.waitAnswered(3));  // theme, language, appearance: the read ran to its end
    }
    {
        FakeStores fake;
        GatedStores gated;
        PrefsStores held = gated.stores();
        // Reads come from the plain fake and do not wait, so the load can end while the gate is
        // still closed; only the writes are held back.
        held.playbackRead = fake.stores().playbackRead;
        held.settingsRead = fake.stores().settingsRead;
        auto c = std::make_unique<AppearanceController>(held);
        run(c->load());
        AppearancePrefs changed = c->value();
        changed.theme = ThemePref::light;
        changed.language = "mg";
        c->save(changed);
        changed.textScale = 1.1;
        // If this queued save still ran after the controller is gone, its own write would raise
        // the count above 3.
        c->save(changed);  // queued behind the first write
        c.reset();
        gated.open();
        EXPECT_TRUE(gated.waitAnswered(3));  // theme, language, appearance of the first save only
    }
}

int main(int argc, char** argv) {
    // The application object must exist before any test uses a timer or an event loop, so this
    // program has its own main.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
