/*
 * Chooses the interface language, finds texts by key, fills in their values and formats numbers,
 * sizes and dates. A system locale goes through language_code and parse_language to a Language,
 * and lookup_l10n turns that into one of three shared text objects. Their texts carry places in
 * braces, which plural and database_problem_text hand to fill together with the values. Numbers
 * and dates go through ICU and come back as an empty string when it reports an error; byte sizes
 * are built by hand.
 */
#include "kestova/l10n/l10n.hpp"

#include "texts.hpp"

#include "kestova/api/records.hpp"

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>

namespace kestova::l10n {

namespace {

// The index of a key here must equal the value of its Text, because text_key and text_of_key cast
// between the two.
constexpr std::array<std::string_view, kTextCount> kKeys = {
#define KV_L10N_KEY(name) #name,
    KV_L10N_TEXTS(KV_L10N_KEY)
#undef KV_L10N_KEY
};

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    // Only A to Z change, whatever the C locale, so the bytes of UTF-8 sequences pass through
    // untouched.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

icu::Locale icu_locale(std::string_view name) {
    // ICU needs a terminated string, which a string_view does not promise; the temporary lasts
    // until the Locale is built.
    return icu::Locale(std::string(name).c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string_view text_key(Text text) {
    const auto index = static_cast<int>(text);
    return index >= 0 && index < kTextCount ? kKeys[static_cast<size_t>(index)] : std::string_view{};
}

std::optional<Text> text_of_key(std::string_view key) {
    for (int i = 0; i < kTextCount; ++i) {
        if (kKeys[static_cast<size_t>(i)] == key) return static_cast<Text>(i);
    }
    return std::nullopt;
}

PluralForm plural_form(Language language, double count, bool has_zero_form) {
    if (count == 0) {
        // Without a zero form, 0 takes other in English (0 tracks) but one in French and Malagasy.
        // Apart from that only exactly 1 is singular: 1.5 and -1 give other.
        if (has_zero_form) return PluralForm::zero;
        return language == Language::en ? PluralForm::other : PluralForm::one;
    }
    return count == 1 ? PluralForm::one : PluralForm::other;
}

// Inserted values are not scanned again, so a value containing braces stays as it is. With count =
// 3, "{count} queued" becomes "3 queued". An unknown name keeps its braces, and an opening brace
// without a closing one ends the search and leaves the rest unchanged.
std::string fill(std::string_view text, std::span<const TextValue> values) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& v) { return v.first == name; });
        out.append(text.substr(at, open - at));
        if (value != values.end()) {
            out.append(value->second);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        at = close + 1;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

std::string_view L10n::localeName() const { return locale_name(language()); }

std::string L10n::plural(const PluralForms& forms, double count) const {
    const PluralForm form = plural_form(language(), count, !forms.zero.empty());
    const std::string_view text = form == PluralForm::zero  ? forms.zero
                                  : form == PluralForm::one ? forms.one
                                                            : forms.other;
    // Grouped, with up to two decimals: 1234.5 becomes 1,234.5 in English. Only the place n is
    // supplied; places with other names stay in the result.
    const std::string number =
        format_number(intl_locale(locale_name(language())), count, "#,##0.##");
    return fill(text, {{"n", number}});
}

const L10n& lookup_l10n(Language language) {
    // Built on first use and kept until the process ends, so references handed out, such as the
    // one L10nTexts holds, stay valid.
    static const L10nEn en;
    static const L10nFr fr;
    static const L10nMg mg;
    switch (language) {
    case Language::fr: return fr;
    case Language::mg: return mg;
    case Language::en: break;
    }
    return en;
}

std::string_view locale_name(Language language) {
    switch (language) {
    case Language::fr: return "fr";
    case Language::mg: return "mg";
    case Language::en: break;
    }
    return "en";
}

std::string language_code(std::string_view locale) {
    // Cuts off region, encoding and modifier: fr_FR.UTF-8 gives fr. Without a separator, end is
    // npos and the whole name is kept.
    const size_t end = locale.find_first_of("-_.@");
    std::string code = lower_ascii(locale.substr(0, end));
    // C.UTF-8 names no language; the empty result makes parse_language fail, so the caller moves
    // on.
    if (code == "c" || code == "posix") return {};
    // Codes that were renamed; the platforms still report the old ones.
    static constexpr std::pair<std::string_view, std::string_view> kLegacy[] = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"tl", "fil"}};
    for (const auto& [old_code, current] : kLegacy) {
        if (code == old_code) return std::string(current);
    }
    return code;
}

std::optional<Language> parse_language(std::string_view code) {
    if (code == "en") return Language::en;
    if (code == "fr") return Language::fr;
    if (code == "mg") return Language::mg;
    return std::nullopt;
}

Language choose_language(std::optional<std::string_view> stored,
                         std::span<const std::string> system_preferred) {
    // The stored code must match exactly: FR or fr_FR is not recognised and falls through to the
    // system's list. There the first supported entry wins, so de-DE, fr-FR, en-US gives French.
    if (stored) {
        if (const auto language = parse_language(*stored)) return *language;
    }
    for (const std::string& locale : system_preferred) {
        if (const auto language = parse_language(language_code(locale))) return *language;
    }
    return Language::en;
}

Language app_locale(std::string_view system_locale) {
    // Falls back to French, unlike choose_language, which ends in English.
    return parse_language(language_code(system_locale)).value_or(Language::fr);
}

std::string intl_locale(std::string_view name) {
    if (name == "mg" || name.starts_with("mg_")) return "fr";
    return std::string(name);
}

std::string format_number(std::string_view intl_locale_name, double value,
                          std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu_locale(intl_locale_name), status);
    if (U_FAILURE(status)) return {};
    // ICU rounds halves to even by default, so 2.5 under #,##0 gives 2, unlike decimal below.
    icu::DecimalFormat format(icu::UnicodeString::fromUTF8(pattern), symbols, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    format.format(value, out);
    return utf8(out);
}

namespace {
// `value` with `decimals` decimals, halves away from zero, in the language's decimal mark.
std::string decimal(double value, int decimals, bool fr) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::round(value * scale);  // std::round: halves away from zero
    // Negated so that NaN, for which less-than is false, also takes this branch and does not reach
    // the cast to int64_t.
    if (!(std::fabs(scaled) < 1e12)) {  // far beyond any byte count (or not a number)
        char buffer[400];  // the widest double in fixed notation
        const auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, scaled / scale, std::chars_format::fixed, decimals);
        std::string text(buffer, ec == std::errc() ? end : buffer);
        if (fr) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
    // The digits of the scaled whole number, with the mark put in.
    std::string text = std::to_string(static_cast<int64_t>(std::fabs(scaled)));
    if (decimals > 0) {
        const auto places = static_cast<std::size_t>(decimals);
        // Zeros are added until one digit stands before the mark: 0.02 with two decimals gives 2,
        // then 002, then 0.02. The sign is added last so that it does not count as a digit here.
        if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
        text.insert(text.size() - places, 1, fr ? ',' : '.');
    }
    if (std::signbit(scaled)) text.insert(0, 1, '-');
    return text;
}
}  // namespace

std::string format_bytes(int64_t bytes, std::string_view language_code) {
    const bool fr = language_code == "fr";
    const double x = static_cast<double>(bytes);
    // The largest unit is tested first. 1610612736 gives 1.50 GB, and 1536 gives 2 KB because 1.5
    // rounds up; negative counts fail the three tests and are shown in bytes.
    if (x >= 1073741824.0) return decimal(x / 1073741824.0, 2, fr) + (fr ? " Go" : " GB");
    if (x >= 1048576.0) return decimal(x / 1048576.0, 0, fr) + (fr ? " Mo" : " MB");
    if (x >= 1024.0) return decimal(x / 1024.0, 0, fr) + (fr ? " Ko" : " KB");
    return std::to_string(bytes) + (fr ? " o" : " B");
}

std::string format_byte_rate(double bytes_per_second, std::string_view language_code) {
    const bool fr = language_code == "fr";
    // The unit does not adapt to the size: 100000 bytes per second give 0.1 MB/s.
    return decimal(bytes_per_second / 1048576.0, 1, fr) + (fr ? " Mo/s" : " MB/s");
}

std::string format_date(std::string_view intl_locale_name, int64_t epoch_ms,
                        std::string_view skeleton, std::string_view time_zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu_locale(intl_locale_name);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    // A skeleton only names the fields; the generator gives them the locale's order and
    // punctuation.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    // Without a zone the formatter keeps the process's default one. adoptTimeZone takes ownership
    // of the new zone, and an unknown name gives GMT instead of null.
    if (!time_zone.empty()) {
        format.adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(time_zone)));
    }
    icu::UnicodeString out;
    format.format(static_cast<UDate>(epoch_ms), out);
    return utf8(out);
}

// Codes without a branch of their own end in the general text with the path. A missing detail
// becomes an empty string, so its place is still filled instead of showing its braces.
std::string database_problem_text(const L10n& texts, const api::DatabaseOpen& answer) {
    const std::string detail = answer.detail.value_or("");
    if (answer.code == "too_new") {
        return fill(texts.databaseProblemTooNew(),
                    {{"found", std::to_string(answer.foundSchema)},
                     {"supported", std::to_string(answer.supportedSchema)}});
    }
    if (answer.code == "upgrade_failed") {
        const std::string backup =
            answer.backupPath ? *answer.backupPath : std::string(texts.databaseProblemNoBackup());
        return fill(texts.databaseProblemUpgradeFailed(), {{"backup", backup}, {"detail", detail}});
    }
    if (answer.code == "backup") {
        return fill(texts.databaseProblemBackup(), {{"detail", detail}});
    }
    return fill(texts.databaseProblemOpen(), {{"path", answer.databasePath}, {"detail", detail}});
}

} // namespace kestova::l10n
