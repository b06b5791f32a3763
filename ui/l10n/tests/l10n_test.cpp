/*
 * Checks the language rules from end to end: complete texts in three languages, plural forms,
 * filling of places, choice of language, date and number formats, and the database messages built
 * from all of these. Most tests walk a table of cases and print the failing case. The text tests
 * run over all keys from 0 to kTextCount, so a new key is covered without any change here.
 */
#include "kestova/l10n/l10n.hpp"

#include "kestova/api/records.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

using namespace kestova::l10n;

namespace {

constexpr Language kLanguages[] = {Language::en, Language::fr, Language::mg};

// Collects the names between braces: "{n} file" gives {"n"}. Being a set, it ignores order and
// repeats, so a translation may move a place or use it twice.
std::set<std::string> places_of(std::string_view text) {
    std::set<std::string> out;
    for (size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        const size_t close = text.find('}', at);
        // An opening brace that is never closed is plain text, and no later one can be closed
        // either, so the search ends.
        if (close == std::string_view::npos) break;
        out.emplace(text.substr(at + 1, close - at - 1));
    }
    return out;
}

} // namespace

TEST(L10nTexts, EveryKeyHasAllThreeVersionsWithTheSamePlaces) {
    for (int i = 0; i < kTextCount; ++i) {
        const auto key = static_cast<Text>(i);
        // Going from key to name and back fails if two keys share a name. ASSERT stops the test
        // here, while the EXPECT checks below go on and list all faulty texts in one run.
        ASSERT_EQ(text_of_key(text_key(key)), key) << text_key(key);
        const auto english = places_of(lookup_l10n(Language::en).text(key));
        for (const Language language : kLanguages) {
            const std::string_view text = lookup_l10n(language).text(key);
            EXPECT_FALSE(text.empty()) << text_key(key) << " in " << locale_name(language);
            EXPECT_EQ(places_of(text), english) << text_key(key) << " in " << locale_name(language);
        }
    }
    EXPECT_EQ(text_of_key("noSuchText"), std::nullopt);
}

// The Get space has a name of its own in each language: a text that sends the person there names
// it as that language's interface shows it, never by another language's name.
TEST(L10nTexts, TheGetSpaceIsNamedAsEachLanguageShowsIt) {
    // True only if the word stands alone: "Haka." counts, "Hakana" does not. A hit inside a longer
    // word does not end the search, since the real one may come later.
    auto names = [](std::string_view text, std::string_view word) {
        // The cast is needed because isalnum is undefined for negative values, which the bytes of
        // UTF-8 letters can be where char is signed.
        auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
            const size_t end = at + word.size();
            if ((at == 0 || !letter(text[at - 1])) && (end == text.size() || !letter(text[end]))) return true;
        }
        return false;
    };
    for (const Language language : kLanguages) {
        const L10n& texts = lookup_l10n(language);
        for (const Text key : {Text::cvNotInstalled, Text::recToolsMissing})
            EXPECT_TRUE(names(texts.text(key), texts.spaceGet())) << text_key(key) << " in " << locale_name(language);
        for (const Language other : kLanguages) {
            const std::string_view foreign = lookup_l10n(other).spaceGet();
            // Two languages may share the same name. Without this skip, their own correct texts
            // would be reported as foreign.
            if (foreign == texts.spaceGet()) continue;
            for (int i = 0; i < kTextCount; ++i)
                EXPECT_FALSE(names(texts.text(static_cast<Text>(i)), foreign))
                    << text_key(static_cast<Text>(i)) << " in " << locale_name(language) << " names " << foreign;
        }
    }
}

TEST(L10nTexts, ObjectsCarryTheirLocaleAndPickedMembers) {
    struct Case {
        Language language;
        std::string_view locale, close, party;
    };
    for (const auto& c : {Case{Language::en, "en", "Close", "Party"},
                          Case{Language::fr, "fr", "Fermer", "Soirée"},
                          Case{Language::mg, "mg", "Hidio", "Fety"}}) {
        const L10n& texts = lookup_l10n(c.language);
        EXPECT_EQ(texts.localeName(), c.locale);
        EXPECT_EQ(texts.windowClose(), c.close);
        EXPECT_EQ(texts.djSessionDefault(), c.party);
    }
}

TEST(L10nPlural, ZeroOneOtherByLanguage) {
    struct Case {
        Language language;
        double count;
        bool has_zero;
        PluralForm expected;
    };
    // A count of 0 takes the zero form if there is one; otherwise it is "other" in English but
    // "one" in French and Malagasy. Apart from that only exactly 1 is "one", so 1.5, 0.5 and -1
    // are all "other".
    const Case cases[] = {
        {Language::en, 0, true, PluralForm::zero},   {Language::fr, 0, true, PluralForm::zero},
        {Language::mg, 0, true, PluralForm::zero},   {Language::en, 0, false, PluralForm::other},
        {Language::fr, 0, false, PluralForm::one},   {Language::mg, 0, false, PluralForm::one},
        {Language::en, 1, true, PluralForm::one},    {Language::fr, 1, false, PluralForm::one},
        {Language::mg, 1, false, PluralForm::one},   {Language::en, 2, false, PluralForm::other},
        {Language::fr, 2, true, PluralForm::other},  {Language::mg, 2, false, PluralForm::other},
        // ICU would call these "one" (French 1.5) or "many" (French millions): not here.
        {Language::fr, 1.5, false, PluralForm::other}, {Language::fr, 1e6, false, PluralForm::other},
        {Language::en, 0.5, true, PluralForm::other},  {Language::mg, -1, false, PluralForm::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plural_form(c.language, c.count, c.has_zero), c.expected)
            << locale_name(c.language) << " " << c.count << " zero form " << c.has_zero;
    }
}

TEST(L10nPlural, FillsTheCountInTheLanguagesNumberFormat) {
    // The empty first form means that there is no zero form, so 0 falls to "0 files" in English
    // and "0 file" in French.
    const PluralForms files{"", "{n} file", "{n} files"};
    EXPECT_EQ(lookup_l10n(Language::en).plural(files, 0), "0 files");
    EXPECT_EQ(lookup_l10n(Language::fr).plural(files, 0), "0 file");
    EXPECT_EQ(lookup_l10n(Language::en).plural(files, 12345), "12,345 files");
    // Malagasy counts are written the French way.
    EXPECT_EQ(lookup_l10n(Language::mg).plural(files, 12345),
              lookup_l10n(Language::fr).plural(files, 12345));
    const PluralForms with_zero{"none", "{n} file", "{n} files"};
    EXPECT_EQ(lookup_l10n(Language::mg).plural(with_zero, 0), "none");
}

TEST(L10nFill, PutsValuesInOnceAndKeepsUnknownPlaces) {
    // {y} becomes "{x}", and that stays as it is although x has a value, because inserted text is
    // not searched again. {z} has no value and is kept with its braces.
    EXPECT_EQ(fill("a {x} b {y} {z}", {{"x", "1"}, {"y", "{x}"}}), "a 1 b {x} {z}");
    EXPECT_EQ(fill("open { brace", {{"x", "1"}}), "open { brace");
    EXPECT_EQ(fill("{x}{x}", {{"x", "é"}}), "éé");
}

TEST(L10nLanguage, ChoiceFromStoredThenSystemPreferences) {
    struct Case {
        std::optional<std::string_view> stored;
        std::vector<std::string> system;
        Language expected;
    };
    // A stored choice counts only if it is exactly en, fr or mg; "de" and "FR" are ignored and the
    // system list decides. That list is read in order, skipping entries without texts such as "C",
    // and an empty or unusable list ends in English. "mga" is another language code and must not
    // pass for "mg".
    const Case cases[] = {
        {std::nullopt, {"de-DE", "fr-FR"}, Language::fr},
        {std::nullopt, {"de-DE"}, Language::en},
        {std::nullopt, {}, Language::en},
        {"mg", {"en-US"}, Language::mg},
        {"fr", {"en-US", "en"}, Language::fr},
        {"de", {"fr_FR.UTF-8"}, Language::fr},  // only en, fr and mg are kept as a choice
        {"FR", {"mg-MG"}, Language::mg},
        {std::nullopt, {"fr-CA", "en"}, Language::fr},  // the user's order decides
        {std::nullopt, {"C", "POSIX", "mg"}, Language::mg},
        {std::nullopt, {"mga", "en_GB"}, Language::en},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_language(c.stored, c.system), c.expected)
            << (c.stored ? std::string(*c.stored) : "none") << " / "
            << (c.system.empty() ? "" : c.system.front());
    }
}

TEST(L10nLanguage, CodeWithoutViewFallsBackToFrench) {
    struct Case {
        std::string_view system;
        Language expected;
    };
    // The fallback differs from choose_language: "de_DE.UTF-8" gives French here, while a German
    // system list gives English there. Do not swap one function for the other.
    for (const auto& c : {Case{"de_DE.UTF-8", Language::fr}, Case{"en_US.UTF-8", Language::en},
                          Case{"mg_MG", Language::mg}, Case{"fr-BE", Language::fr},
                          Case{"", Language::fr}, Case{"C", Language::fr}}) {
        EXPECT_EQ(app_locale(c.system), c.expected) << c.system;
    }
}

TEST(L10nLanguage, FormattingLocaleOfMalagasyIsFrench) {
    struct Case {
        std::string_view name, expected;
    };
    // Only the language part "mg" is replaced, with or without a region. "mga" and "mgh_MZ" merely
    // start with the same letters and come back unchanged.
    for (const auto& c : {Case{"mg", "fr"}, Case{"mg_MG", "fr"}, Case{"mga", "mga"},
                          Case{"mgh_MZ", "mgh_MZ"}, Case{"fr_FR", "fr_FR"}, Case{"en", "en"}}) {
        EXPECT_EQ(intl_locale(c.name), c.expected) << c.name;
    }
}

TEST(L10nFormats, DatesAndNumbersByLocale) {
    // 2024-03-05 (a Tuesday) 14:30 UTC.
    constexpr int64_t kTuesday = 1709649000000;
    const std::string nnbsp = "\u202f";  // French grouping: a narrow no-break space
    struct Case {
        std::string_view locale, what;
        std::string expected;
    };
    const Case cases[] = {
        {"en", "#,##0", "1,234,567"},       {"fr", "#,##0", "1" + nnbsp + "234" + nnbsp + "567"},
        {"en", "E", "Tue"},                 {"fr", "E", "mar."},
        {"en", "MMMMEEEEd", "Tuesday, March 5"}, {"fr", "MMMMEEEEd", "mardi 5 mars"},
    };
    for (const Case& c : cases) {
        // Number patterns in the table contain "#" and date patterns do not, so this one character
        // decides which formatter a case goes to.
        const bool number = c.what.find('#') != std::string_view::npos;
        const std::string got = number ? format_number(c.locale, 1234567, c.what)
                                       : format_date(c.locale, kTuesday, c.what, "UTC");
        EXPECT_EQ(got, c.expected) << c.locale << " " << c.what;
        // A Malagasy interface formats exactly like a French one.
        if (c.locale == "fr") {
            const std::string mg = number
                                       ? format_number(intl_locale("mg"), 1234567, c.what)
                                       : format_date(intl_locale("mg"), kTuesday, c.what, "UTC");
            EXPECT_EQ(mg, got) << c.what;
        }
    }
    // Early March is still winter time in Paris, one hour ahead of UTC, so 14:30 becomes 15:30.
    EXPECT_EQ(format_date("en", kTuesday, "Hm", "Europe/Paris"), "15:30");
}

TEST(L10nDatabaseProblem, TextByCode) {
    kestova::api::DatabaseOpen too_new;
    too_new.code = "too_new";
    too_new.foundSchema = 11;
    too_new.supportedSchema = 10;
    kestova::api::DatabaseOpen failed;
    failed.code = "upgrade_failed";
    kestova::api::DatabaseOpen odd;
    odd.code = "something_else";
    odd.databasePath = "/data/kestova.db";
    // The braces in this detail check that an error message is shown as it came: {path} must stay,
    // even though the text around it has a path to fill in.
    odd.detail = "disk I/O error {path}";
    kestova::api::DatabaseOpen backup;
    backup.code = "backup";
    backup.detail = "no space";

    struct Case {
        const kestova::api::DatabaseOpen* answer;
        Language language;
        std::string_view contains;
    };
    // An unknown code gets the general "could not be opened" text. The upgrade_failed cases leave
    // both the path and the detail empty, which shows as "none" in each language and as a blank
    // after the label.
    const Case cases[] = {
        {&too_new, Language::en, "(schema 11, this version supports up to schema 10)."},
        {&too_new, Language::fr, "(schéma 11, cette version s’arrête au schéma 10)."},
        {&too_new, Language::mg, "(fandrafetana 11, mijanona amin'ny fandrafetana 10 ity"},
        {&failed, Language::en, "\n\nBackup copy: none\nDetails: \n\nReinstall"},
        {&failed, Language::fr, "Copie de sauvegarde : aucune\nDétail : \n\n"},
        {&failed, Language::mg, "Dika tahiry : tsy misy\nAntsipiriany : \n\n"},
        {&odd, Language::en,
         "could not be opened.\n\nFile: /data/kestova.db\nDetails: disk I/O error {path}"},
        {&backup, Language::en, "start Kestova Media again.\nDetails: no space"},
    };
    for (const Case& c : cases) {
        const std::string text = database_problem_text(lookup_l10n(c.language), *c.answer);
        EXPECT_NE(text.find(c.contains), std::string::npos)
            << c.answer->code << " " << locale_name(c.language) << ": " << text;
    }
    // Changed only after the loop, because the table holds pointers to these objects and its cases
    // expect an empty path.
    failed.backupPath = "/data/backups/kestova-10.db";
    EXPECT_NE(database_problem_text(lookup_l10n(Language::en), failed)
                  .find("Backup copy: /data/backups/kestova-10.db\n"),
              std::string::npos);
}
