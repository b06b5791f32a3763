// The keymap: matching with exact modifiers, conflicts across scopes, the stored form read leniently,
// labels in three languages, and the controller's load, move-the-key assign and serial saves.
#include "kestova/shell/keymap.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace kestova;
using namespace kestova::shell;
using A = ShortcutAction;

namespace {

// Held as ints so that they combine with | and fit the int fields and parameters used below.
constexpr int C = Qt::ControlModifier, Al = Qt::AltModifier, S = Qt::ShiftModifier, M = Qt::MetaModifier;
const std::set<ShortcutScope> kGlobal{ShortcutScope::global};

// Text that does not parse to an object gives an empty object.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(text).object(); }
// QJsonObject keeps its keys sorted, so the expected strings below list members alphabetically.
QString text_of(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Runs the event loop until done() holds or the time is up. A timeout is not reported, so callers
// must check the condition again.
void spin_until(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

// Each row gives a Qt key, its modifiers and the active scopes, then the action expected from the
// default keymap.
TEST(Keymap, ActionForMatchesModifiersExactly) {
    struct Case {
        int key, mods;
        std::set<ShortcutScope> scopes;
        std::optional<A> action;
    } cases[] = {
        {Qt::Key_Left, C, kGlobal, A::previous},
        {Qt::Key_Left, 0, kGlobal, A::seekBack},
        {Qt::Key_Left, Al, kGlobal, A::back},
        {Qt::Key_Left, C | Al, kGlobal, std::nullopt},     // an extra modifier fails the match
        {Qt::Key_Left, C | M, kGlobal, A::previous},        // the Windows key is not looked at
        {Qt::Key_Space, 0, kGlobal, A::playPause},
        {Qt::Key_P, C | S, kGlobal, A::nowPlaying},
        {Qt::Key_M, 0, kGlobal, A::mute},
        {Qt::Key_M, C, kGlobal, A::miniPlayer},
        {Qt::Key_BracketLeft, 0, kGlobal, A::speedDown},
        {Qt::Key_F, 0, kGlobal, std::nullopt},              // video only
        {Qt::Key_F, 0, {ShortcutScope::video}, A::fullscreen},
        {Qt::Key_Period, 0, {ShortcutScope::video}, A::frameStep},
        {Qt::Key_B, 0, {ShortcutScope::focus, ShortcutScope::global}, A::bookmark},
        {Qt::Key_B, C, {ShortcutScope::focus, ShortcutScope::global}, A::toggleSidebar},
    };
    const Keymap defaults;
    for (const Case& c : cases)
        EXPECT_EQ(defaults.actionFor(c.key, c.mods, c.scopes), c.action) << c.key << " mods " << c.mods;
}

// Pressing a modifier alone must not count as a key, even with its own flag set.
TEST(Keymap, BareModifiersGiveNoBinding) {
    for (int k : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr, Qt::Key_Super_L})
        EXPECT_FALSE(KeySpec::fromEvent(k, Qt::ShiftModifier)) << k;
    // The fields after the key are ctrl, alt and shift. A letter is held in lower case, whatever
    // Shift says.
    EXPECT_EQ(KeySpec::fromEvent(Qt::Key_P, C | S), (KeySpec{'p', true, false, true}));
    // The Meta modifier is dropped, so the result equals plain Alt with the arrow.
    EXPECT_EQ(KeySpec::fromEvent(Qt::Key_Left, Al | M), (KeySpec{kKeyArrowLeft, false, true, false}));
}

// The stored text is the flags followed by the key id in decimal: 112 is the code of 'p' and 32
// that of the space.
TEST(Keymap, EncodeAndDecode) {
    EXPECT_EQ(KeySpec{kKeySpace}.encode(), "32");
    EXPECT_EQ((KeySpec{'p', true, false, true}).encode(), "ctrl+shift+112");
    // This id is 2^32 + 770, so key ids do not fit in 32 bits.
    EXPECT_EQ((KeySpec{kKeyArrowLeft, false, true}).encode(), "alt+4294968066");
    EXPECT_EQ(KeySpec::decode("shift+ctrl+112"), (KeySpec{'p', true, false, true}));  // flags anywhere
    EXPECT_FALSE(KeySpec::decode("ctrl+abc"));
    EXPECT_FALSE(KeySpec::decode("ctrl+"));
    EXPECT_FALSE(KeySpec::decode("99999999999"));  // no key has that id
    // Every default survives a round trip through the toolkit's key codes.
    for (A a : all_shortcut_actions()) {
        // Dereferenced without a check, so every action in the list must have a default binding.
        const KeySpec k = *default_binding(a);
        EXPECT_EQ(KeySpec::decode(k.encode()), k) << action_name(a).toStdString();
        // Must stop the test here, because the next line dereferences the same result.
        ASSERT_TRUE(qt_key_of(k.key));
        EXPECT_TRUE(k.matches(*qt_key_of(k.key), (k.ctrl ? C : 0) | (k.alt ? Al : 0) | (k.shift ? S : 0)));
    }
}

// conflictFor names the action that already has the key in a scope that can be active together
// with that of the first argument. An action never conflicts with itself.
TEST(Keymap, ConflictsFollowScopes) {
    const Keymap k;
    EXPECT_EQ(k.conflictFor(A::bookmark, KeySpec{'b', true}), A::toggleSidebar);
    EXPECT_FALSE(k.conflictFor(A::bookmark, KeySpec{'b'}));         // its own default
    EXPECT_FALSE(k.conflictFor(A::bookmark, KeySpec{'f'}));         // video and focus never meet
    EXPECT_EQ(k.conflictFor(A::fullscreen, KeySpec{'m'}), A::mute);  // a global action meets every scope
    EXPECT_EQ(k.conflictFor(A::mute, KeySpec{'f'}), A::fullscreen);
}

TEST(Keymap, WithKeyAndStoredForm) {
    // withKey returns a changed copy, which allows chaining; nullopt leaves the action without a
    // key.
    const Keymap k = Keymap().withKey(A::mute, KeySpec{'m', false, false, true}).withKey(A::lyrics, std::nullopt);
    // Only differences from the defaults are stored. A removed key is written as null, so that it
    // is not mistaken for a member left out; 109 is 'm'.
    EXPECT_EQ(text_of(k.toJson()), R"({"lyrics":null,"mute":"shift+109"})");
    EXPECT_FALSE(k.keyOf(A::lyrics));
    EXPECT_EQ(Keymap::fromJson(k.toJson()), k);
    // The default again removes the member.
    EXPECT_EQ(text_of(k.withKey(A::mute, KeySpec{'m'}).toJson()), R"({"lyrics":null})");

    // A value that cannot be read falls back to that action's default, while null means no key. An
    // unknown action name is skipped without harming its neighbours; 115 is 's'.
    struct Case {
        const char* stored;
        std::optional<KeySpec> seekBack;
    } cases[] = {
        {R"({"seekBack":"ctrl+abc"})", KeySpec{kKeyArrowLeft}},
        {R"({"seekBack":5})", KeySpec{kKeyArrowLeft}},
        {R"({"seekBack":{"a":1}})", KeySpec{kKeyArrowLeft}},
        {R"({"seekBack":null})", std::nullopt},
        {R"({"seekBack":"alt+115","nonsense":"32"})", KeySpec{'s', false, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(Keymap::fromJson(json(c.stored)).keyOf(A::seekBack), c.seekBack) << c.stored;
    // A stored value that is no object at all gives the plain defaults.
    EXPECT_EQ(Keymap::fromJson(QJsonValue(QJsonArray{1, 2})), Keymap());
    EXPECT_EQ(Keymap::fromJson(QJsonValue(QStringLiteral("x"))), Keymap());
    EXPECT_EQ(Keymap::fromJson(QJsonValue()), Keymap());
}

// Two actions can share a key when only one of them is in the stored form: 98 is 'b', and
// toggleSidebar has Ctrl + B by default. The focus action wins while its scope is active, the
// global one otherwise.
TEST(Keymap, StoredPairOfOneKeyPrefersTheOwnScope) {
    const Keymap k = Keymap::fromJson(json(R"({"bookmark":"ctrl+98"})"));  // toggleSidebar keeps Ctrl + B
    EXPECT_EQ(k.actionFor(Qt::Key_B, C, {ShortcutScope::focus, ShortcutScope::global}), A::bookmark);
    EXPECT_EQ(k.actionFor(Qt::Key_B, C, kGlobal), A::toggleSidebar);
}

// Letters are shown in upper case, and an action without a key gets a word of its own in each
// language. The comparison is made on UTF-8 bytes.
TEST(Keymap, LabelsInThreeLanguages) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const auto& fr = l10n::lookup_l10n(l10n::Language::fr);
    const auto& mg = l10n::lookup_l10n(l10n::Language::mg);
    struct Case {
        const l10n::L10n* texts;
        std::optional<KeySpec> key;
        const char* label;
    } cases[] = {
        {&en, KeySpec{'p', true, false, true}, "Ctrl Shift P"},
        {&en, KeySpec{kKeyArrowLeft, false, true}, "Alt ←"},
        {&en, KeySpec{kKeySpace}, "Space"},
        {&en, KeySpec{'m'}, "M"},
        {&en, KeySpec{'['}, "["},
        {&fr, KeySpec{'p', true, false, true}, "Ctrl Maj P"},
        {&fr, KeySpec{kKeySpace}, "Espace"},
        {&fr, std::nullopt, "Aucune"},
        {&mg, KeySpec{'p', true, false, true}, "Ctrl Maj P"},
        {&mg, std::nullopt, "Tsy misy"},
    };
    for (const Case& c : cases) EXPECT_EQ(key_label(*c.texts, c.key).toStdString(), c.label);
    EXPECT_EQ(action_label(fr, A::speedUp).toStdString(), "Vitesse +");
    // The label uses the minus sign U+2212, so an ASCII hyphen would fail here.
    EXPECT_EQ(action_label(en, A::speedDown).toStdString(), "Speed \u2212");
}

namespace {

// A settings store in memory whose writes finish when the test lets them.
struct FakeStore {
    QJsonValue stored;
    bool failRead = false;
    // Counts writes that were begun, while written lists those that finished, in that order.
    int writes = 0;
    int delayMs = 0;
    std::vector<QString> written;

    // The functions capture this, so the FakeStore must outlive the returned store and any read or
    // write still waiting.
    std::shared_ptr<KeymapStore> store() {
        auto s = std::make_shared<KeymapStore>();
        s->read = [this]() -> QCoro::Task<QJsonValue> {
            // The pause makes the load truly asynchronous; stored and failRead are looked at only
            // afterwards.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (failRead) throw std::runtime_error("disk_gone");
            co_return stored;
        };
        s->write = [this](QJsonObject o) -> QCoro::Task<void> {
            ++writes;
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
            // Set after the delay, so a test can observe the time in which a write is under way.
            stored = o;
            written.push_back(text_of(o));
        };
        return s;
    }
};

struct Harness {
    // Declared before the container, so it is destroyed after it and the store's functions keep a
    // valid target.
    FakeStore fake;
    std::unique_ptr<state::Container> c;
    Harness(const char* stored = "{}") {
        fake.stored = json(stored);
        c = std::make_unique<state::Container>(
            std::vector<state::Override>{state::overrideWithValue(keymapStoreProvider, fake.store())});
    }
    KeymapController& keymap() { return c->notifier(keymapProvider); }
    // Drives a task to its end on the event loop and rethrows its error here, which lets a test
    // wrap the call in EXPECT_THROW.
    void run(QCoro::Task<void> task) {
        bool done = false;
        std::exception_ptr error;
        // Takes everything as parameters, since captures would be gone with the temporary lambda
        // once it suspends.
        [](QCoro::Task<void> t, bool& d, std::exception_ptr& e) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
            d = true;
        }(std::move(task), done, error);
        spin_until([&] { return done; });
        // On a timeout this leaves run() only; the calling test goes on with its failure recorded.
        ASSERT_TRUE(done);
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace

TEST(KeymapController, AssignMovesTheKeyAndSaves) {
    Harness h(R"({"lyrics":null})");
    h.run(h.keymap().loaded());
    EXPECT_EQ(h.c->read(keymapProvider).status, KeymapState::Status::loaded);
    EXPECT_FALSE(h.keymap().current().keyOf(A::lyrics));

    h.run(h.keymap().assign(A::bookmark, KeySpec{'b', true}));
    // Ctrl + B was the default of toggleSidebar, so that action is stored as null, and the null
    // for lyrics from the loaded form is kept.
    EXPECT_EQ(text_of(h.fake.stored.toObject()), R"({"bookmark":"ctrl+98","lyrics":null,"toggleSidebar":null})");
    // The moved key leaves the other action with none, not with this action's old key.
    EXPECT_FALSE(h.keymap().current().keyOf(A::toggleSidebar));

    h.run(h.keymap().assign(A::fullscreen, KeySpec{'b'}));  // a video action meets no focus action
    EXPECT_EQ(h.keymap().current().keyOf(A::bookmark), (KeySpec{'b', true}));
    h.run(h.keymap().assign(A::seekBack, KeySpec{'b'}));    // a global one takes B from fullscreen
    EXPECT_FALSE(h.keymap().current().keyOf(A::fullscreen));

    // Reset also drops the null entries, so lyrics has its default Ctrl + L again.
    h.run(h.keymap().reset());
    EXPECT_EQ(text_of(h.fake.stored.toObject()), "{}");
    EXPECT_EQ(h.keymap().current().keyOf(A::lyrics), (KeySpec{'l', true}));
}

TEST(KeymapController, FailedLoadKeepsDefaultsAndRefusesAssign) {
    Harness h;
    h.fake.failRead = true;
    // A failed read does not throw from loaded(); it shows only in the status, and the default
    // keys go on working.
    h.run(h.keymap().loaded());
    EXPECT_EQ(h.c->read(keymapProvider).status, KeymapState::Status::failed);
    EXPECT_EQ(h.keymap().current().actionFor(Qt::Key_Space, 0, kGlobal), A::playPause);
    // Saving now could replace a stored keymap that was never read, so assign throws and nothing
    // is written.
    EXPECT_THROW(h.run(h.keymap().assign(A::mute, KeySpec{'x'})), std::runtime_error);
    EXPECT_EQ(h.fake.writes, 0);
    h.run(h.keymap().reset());  // reset does not need the stored keymap
    EXPECT_EQ(h.fake.writes, 1);
}

TEST(KeymapController, SavesRunOneAtATimeAndTheNewestIsWritten) {
    Harness h;
    h.run(h.keymap().loaded());
    // Set after the load; the first write is then still running when the other two assignments
    // arrive.
    h.fake.delayMs = 40;
    int done = 0;
    // Starts at once and runs on though its result is dropped. The capture stays valid because
    // track is a named object that lives to the end of the test.
    auto track = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
        co_await std::move(t);
        ++done;
    };
    track(h.keymap().assign(A::mute, KeySpec{'1'}));
    track(h.keymap().assign(A::mute, KeySpec{'2'}));
    track(h.keymap().assign(A::mute, KeySpec{'3'}));
    // Readers see the newest keymap before any write completes.
    EXPECT_EQ(h.keymap().current().keyOf(A::mute), (KeySpec{'3'}));
    // All three tasks finish, including the second, whose keymap is never written because the
    // third replaced it while waiting.
    spin_until([&] { return done == 3; });
    ASSERT_EQ(done, 3);
    EXPECT_EQ(h.fake.writes, 2);  // the first, then only the newest of those that waited
    // 51 is the code of '3', the last key assigned.
    EXPECT_EQ(h.fake.written.back(), R"({"mute":"51"})");
}

int main(int argc, char** argv) {
    // Lets the tests run without a display, yet keeps a platform chosen from outside. It must come
    // before the application object, which reads the variable when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The timers and processEvents() used above need an application object, hence a main of its
    // own.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
