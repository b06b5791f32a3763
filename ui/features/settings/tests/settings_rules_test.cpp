// The settings screen's rules: sections from the route, where Back leads, the text a menu shows,
// the menus' choices and the library health texts in three languages.
#include "kestova/settings/settings_model.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace kestova;
using namespace kestova::settings;

namespace {
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }
}  // namespace

TEST(SettingsRules, SectionsRoutesAndTitles) {
    EXPECT_EQ(section_named("playback"), SettingsSection::playback);
    EXPECT_FALSE(section_named("nonsense"));
    EXPECT_FALSE(section_named(""));
    EXPECT_EQ(section_path(SettingsSection::updates), "/settings/updates");
    EXPECT_EQ(section_label(en(), SettingsSection::shortcuts), "Shortcuts");
    EXPECT_EQ(section_title(en(), SettingsSection::shortcuts), "Keyboard shortcuts");
    EXPECT_EQ(section_title(fr(), SettingsSection::data), "Données et sauvegarde");
    for (int i = 0; i < kSectionCount; ++i) {
        const auto s = static_cast<SettingsSection>(i);
        EXPECT_EQ(section_named(section_name(s)), s);
    }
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
    EXPECT_EQ(shown_choice(scale, QVariant(1.1)), "110 %");
    EXPECT_EQ(shown_choice(scale, QVariant(1.15)), "90 %");  // not a step: the first choice's text
    const auto fade = crossfade_choices(fr());
    EXPECT_EQ(shown_choice(fade, QVariant(0)), "Désactivé");
    EXPECT_EQ(shown_choice(fade, QVariant(12)), "12 s");
    EXPECT_EQ(shown_choice(language_choices(mg()), QVariant(QString())), "Rafitra");
    EXPECT_EQ(shown_choice(subtitle_choices(en()), QVariant(QStringLiteral("pt"))), "Português");

    const auto none = audio_output_choices(en(), {});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].value, QVariant(QStringLiteral("auto")));
    EXPECT_EQ(none[0].text, "System default");
    const auto some = audio_output_choices(fr(), {{"auto", "Autoselect"}, {"pulse/sink1", ""}, {"pulse/hdmi", "HDMI"}});
    ASSERT_EQ(some.size(), 3u);
    EXPECT_EQ(some[0].text, "Système par défaut");
    EXPECT_EQ(some[1].text, "Système par défaut");  // an unnamed output
    EXPECT_EQ(some[2].text, "HDMI");
}

TEST(SettingsRules, LibraryHealthTexts) {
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
    EXPECT_EQ(duplicates_text(en(), 0), "No duplicates found");
    EXPECT_EQ(duplicates_text(fr(), 1), "1 titre présent en plusieurs versions");
    EXPECT_EQ(duplicates_text(en(), 2), "2 titles in several versions");
}
