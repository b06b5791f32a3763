// The settings screen's rules: sections from the route, where Back leads, the text a menu shows,
// the menus' choices and the library health texts in three languages.
#include "kestova/settings/settings_model.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace kestova;
using namespace kestova::settings;

namespace {
// Each helper names its language outright, so the expected texts do not depend on the language the
// program currently shows.
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }
}  // namespace

TEST(SettingsRules, SectionsRoutesAndTitles) {
    EXPECT_EQ(section_named("playback"), SettingsSection::playback);
    // An unknown or empty name gives no section, rather than falling back to some default one.
    EXPECT_FALSE(section_named("nonsense"));
    EXPECT_FALSE(section_named(""));
    EXPECT_EQ(section_path(SettingsSection::updates), "/settings/updates");
    // A section has two texts: the short label and the title, which may be longer, as "Shortcuts"
    // and "Keyboard shortcuts" show.
    EXPECT_EQ(section_label(en(), SettingsSection::shortcuts), "Shortcuts");
    EXPECT_EQ(section_title(en(), SettingsSection::shortcuts), "Keyboard shortcuts");
    EXPECT_EQ(section_title(fr(), SettingsSection::data), "Données et sauvegarde");
    // Turns each section into its name and back. This relies on the enum's values running from 0
    // to `kSectionCount` - 1 without gaps, and fails if two sections share a name or one cannot be
    // looked up.
    for (int i = 0; i < kSectionCount; ++i) {
        const auto s = static_cast<SettingsSection>(i);
        EXPECT_EQ(section_named(section_name(s)), s);
    }
    // Back returns to the last route, unless that is empty or itself a settings route; then it
    // goes to "/listen", so Back cannot lead into settings again.
    struct Case {
        const char* last;
        const char* back;
    } backs[] = {{"/listen/music/tracks", "/listen/music/tracks"},
                 {"/settings/appearance", "/listen"},
                 {"/settings", "/listen"},
                 {"", "/listen"}};
    for (const Case& c : backs) EXPECT_EQ(back_target(c.last), c.back) << c.last;
}

TEST(SettingsRules, MenusShowTheirChoice) {
    const auto scale = text_scale_choices();
    ASSERT_EQ(scale.size(), 5u);
    EXPECT_EQ(scale.front().text, "90 %");
    EXPECT_EQ(scale.back().text, "130 %");
    // The value is matched against the steps, not rounded to the nearest: 1.1 is a step and shows
    // "110 %", while 1.15 is not.
    EXPECT_EQ(shown_choice(scale, QVariant(1.1)), "110 %");
    EXPECT_EQ(shown_choice(scale, QVariant(1.15)), "90 %");  // not a step: the first choice's text
    const auto fade = crossfade_choices(fr());
    // Zero seconds is a choice with a word of its own; the other value tried here is shown as a
    // number with its unit.
    EXPECT_EQ(shown_choice(fade, QVariant(0)), "Désactivé");
    EXPECT_EQ(shown_choice(fade, QVariant(12)), "12 s");
    EXPECT_EQ(shown_choice(language_choices(mg()), QVariant(QString())), "Rafitra");
    // The subtitle language appears under its own name, "Português", even with the English texts.
    EXPECT_EQ(shown_choice(subtitle_choices(en()), QVariant(QStringLiteral("pt"))), "Português");

    // Without any reported output the menu still offers one entry, so the default can always be
    // chosen.
    const auto none = audio_output_choices(en(), {});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].value, QVariant(QStringLiteral("auto")));
    EXPECT_EQ(none[0].text, "System default");
    // Three outputs go in and three choices come out: the reported "auto" entry is not added
    // beside the built-in default, and its text "Autoselect" gives way to the translated one.
    const auto some = audio_output_choices(fr(), {{"auto", "Autoselect"}, {"pulse/sink1", ""}, {"pulse/hdmi", "HDMI"}});
    ASSERT_EQ(some.size(), 3u);
    EXPECT_EQ(some[0].text, "Système par défaut");
    EXPECT_EQ(some[1].text, "Système par défaut");  // an unnamed output
    EXPECT_EQ(some[2].text, "HDMI");
}

TEST(SettingsRules, LibraryHealthTexts) {
    // Zero has its own sentence, and English tells 1 from 3 in both noun and verb. The French and
    // Malagasy rows check that the number lands in the right place.
    struct Case {
        const l10n::L10n* texts;
        uint64_t missing;
        const char* text;
    } missing[] = {
        {&en(), 0, "All your files are here"},
        {&en(), 1, "1 item was not found at the last check. Nothing was deleted."},
        {&en(), 3, "3 items were not found at the last check. Nothing was deleted."},
        {&fr(), 2, "2 éléments n'ont pas été trouvés au dernier passage. Rien n'a été supprimé."},
        {&mg(), 5, "Singa 5 no tsy hita tamin'ny fandinihana farany. Tsy nisy voafafa."},
    };
    for (const Case& c : missing) EXPECT_EQ(missing_text(*c.texts, c.missing).toStdString(), c.text) << c.missing;
    // A count beyond the signed range saturates instead of turning negative.
    EXPECT_TRUE(missing_text(en(), std::numeric_limits<uint64_t>::max()).startsWith("9223372036854775807 items"));
    // As with missing files, zero, one and several each have their own wording.
    EXPECT_EQ(duplicates_text(en(), 0), "No duplicates found");
    EXPECT_EQ(duplicates_text(fr(), 1), "1 titre présent en plusieurs versions");
    EXPECT_EQ(duplicates_text(en(), 2), "2 titles in several versions");
}

// ---------------------------------------------------------------------------------------------
// The shortcuts section against a keymap held in memory.

#include "kestova/settings/shortcuts_model.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace {

using A = shell::ShortcutAction;

// Runs the shortcuts model on a real keymap controller whose store is this struct. The write
// callback captures `this`, so a harness must stay where it was built. `model` is declared after
// `c` and so is destroyed first, while the container it is attached to still exists.
struct ShortcutsHarness {
    QJsonObject stored;
    std::unique_ptr<state::Container> c;
    ShortcutsModel model;
    ShortcutsHarness() {
        auto store = std::make_shared<shell::KeymapStore>();
        // Null means that the key is absent, so each harness starts from the default keys.
        store->read = []() -> QCoro::Task<QJsonValue> { co_return QJsonValue(); };
        // Each save hands over the whole set of changes, so `stored` is replaced, not merged.
        store->write = [this](QJsonObject o) -> QCoro::Task<void> {
            stored = o;
            co_return;
        };
        // The override has to be in the container before the model attaches, since the controller
        // loads its keymap from this store.
        c = std::make_unique<state::Container>(std::vector<state::Override>{state::overrideWithValue(shell::keymapStoreProvider, store)});
        model.attach(c.get());
        settle();
    }
    // Loads and saves are coroutines; 30 ms of event loop lets them finish before the test looks
    // at the results.
    void settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Asks the controller, not the model under test, so it shows which key really is in force.
    std::optional<shell::KeySpec> keyOf(A a) { return c->notifier(shell::keymapProvider).current().keyOf(a); }
    // Flattens the groups into action names in display order; comparing the result therefore
    // checks the order too.
    QStringList listed() {
        QStringList out;
        for (const QVariant& g : model.groups())
            for (const QVariant& r : g.toMap()[QStringLiteral("rows")].toList()) out << r.toMap()[QStringLiteral("action")].toString();
        return out;
    }
};

}  // namespace

TEST(ShortcutsSection, CaptureConflictReplaceAndRestore) {
    ShortcutsHarness h;
    EXPECT_FALSE(h.model.canRestore());

    // Its own default: no conflict, nothing stored.
    h.model.startCapture("previous");
    // Ctrl ← is already the key of "previous". Assigning it again leaves no entry in the store,
    // which holds only differences from the defaults.
    EXPECT_TRUE(h.model.capture(Qt::Key_Left, Qt::ControlModifier, false));
    h.settle();
    EXPECT_EQ(h.model.conflict(), "");
    EXPECT_FALSE(h.stored.contains("previous"));

    // A bare modifier keeps waiting; Escape ends the capture without change.
    h.model.startCapture("previous");
    EXPECT_TRUE(h.model.capture(Qt::Key_Shift, Qt::ShiftModifier, false));
    EXPECT_EQ(h.model.capturing(), "previous");
    EXPECT_TRUE(h.model.capture(Qt::Key_Escape, 0, false));
    EXPECT_EQ(h.model.capturing(), "");

    // Right arrow belongs to "Forward 10 s": the banner first, then Replace moves the key.
    h.model.startCapture("previous");
    h.model.capture(Qt::Key_Right, 0, false);
    EXPECT_EQ(h.model.conflict(), "→ is already used by “Forward 10 s”.");
    // The second member of KeySpec is `ctrl`, so this is still Ctrl ←.
    EXPECT_EQ(h.keyOf(A::previous), (shell::KeySpec{shell::kKeyArrowLeft, true}));  // nothing saved yet
    h.model.startCapture("mute");  // a second capture removes the banner
    EXPECT_EQ(h.model.conflict(), "");
    h.model.cancelCapture();
    h.model.startCapture("previous");
    h.model.capture(Qt::Key_Right, 0, false);
    // The key moves instead of being shared: → goes to "previous", and "seekForward" ends up
    // unbound rather than back on its default.
    h.model.replace();
    h.settle();
    EXPECT_EQ(h.keyOf(A::previous), (shell::KeySpec{shell::kKeyArrowRight}));
    EXPECT_FALSE(h.keyOf(A::seekForward));
    EXPECT_TRUE(h.model.canRestore());

    // Video and focus never meet: saved at once.
    h.model.startCapture("bookmark");
    h.model.capture(Qt::Key_F, 0, false);
    h.settle();
    EXPECT_EQ(h.model.conflict(), "");
    // Qt::Key_F has the code of the capital letter; the binding keeps the lower-case 'f'.
    EXPECT_EQ(h.keyOf(A::bookmark), (shell::KeySpec{'f'}));

    h.model.removeKey("lyrics");
    h.settle();
    EXPECT_FALSE(h.keyOf(A::lyrics));

    h.model.restoreDefaults();
    h.settle();
    // Default keys are stored as no entries at all, so restoring writes an empty object.
    EXPECT_TRUE(h.stored.isEmpty());
    EXPECT_FALSE(h.model.canRestore());
    EXPECT_EQ(h.keyOf(A::lyrics), (shell::KeySpec{'l', true}));
}

TEST(ShortcutsSection, SearchFoldsNamesAndKeys) {
    ShortcutsHarness h;
    struct Case {
        const char* query;
        QStringList actions;
    } cases[] = {
        {"none", {}},
        {"ctrl", {"previous", "next", "search", "toggleSidebar", "nowPlaying", "lyrics", "miniPlayer"}},
        {"VOLUME", {"volumeUp", "volumeDown"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        h.model.setQuery(c.query);
        EXPECT_EQ(h.listed(), c.actions) << c.query;
    }
    // An empty query filters nothing: all 22 actions are listed.
    h.model.setQuery("");
    EXPECT_EQ(h.listed().size(), 22);
    // With the default keys "none" found nothing, as every action had one. Once "mute" is unbound
    // its key reads "None", and the same query finds it.
    h.model.removeKey("mute");
    h.settle();
    h.model.setQuery("none");
    EXPECT_EQ(h.listed(), QStringList{"mute"});
    const auto& fr = l10n::lookup_l10n(l10n::Language::fr);
    // The query is compared with the key's text as well as the action's name, in the language
    // passed in.
    EXPECT_TRUE(shortcut_matches(fr, shell::Keymap(), A::playPause, "espace"));
    EXPECT_TRUE(shortcut_matches(fr, shell::Keymap(), A::previous, "precedent"));  // accents folded
    // The message shows the key as the user reads it: 'b' with `ctrl` becomes "Ctrl B", and 'b'
    // alone becomes "B".
    EXPECT_EQ(conflict_message(fr, shell::KeySpec{'b', true}, A::toggleSidebar).toStdString(),
              "Ctrl B est déjà utilisé par « Replier la barre latérale ».");
    EXPECT_EQ(conflict_message(l10n::lookup_l10n(l10n::Language::mg), shell::KeySpec{'b'}, A::bookmark).toStdString(),
              "Efa ampiasain'ny « Hanisy marika » ny B.");
}

// The about section names the text fonts first, then the icons, each with the licence text the
// system's package ships.
TEST(AboutSection, ListsTheFontLicencesFirst) {
    SettingsModel model;
    const QVariantList licences = model.about()[QStringLiteral("licences")].toList();
    QStringList names;
    for (const QVariant& l : licences) {
        names << l.toMap()[QStringLiteral("name")].toString();
        EXPECT_FALSE(l.toMap()[QStringLiteral("text")].toString().isEmpty()) << names.back().toStdString();
    }
    // Stops here if the list is short, because `licences[0]` below needs at least one entry.
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(0, 3), (QStringList{QStringLiteral("Manrope (font)"), QStringLiteral("JetBrains Mono (font)"),
                                            QStringLiteral("Phosphor Icons")}));
    EXPECT_TRUE(licences[0].toMap()[QStringLiteral("text")].toString().contains(QStringLiteral("Open Font License")));
}
