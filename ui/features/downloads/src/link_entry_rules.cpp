/*
 * Small stateless rules for the link entry screen: they suggest a corrected link, choose the
 * message for a rejected one, build the route to the analysis, and work out tile sizes, remaining
 * minutes and recent downloads. fix_may_help tells which error codes a candidate from
 * fix_candidate could cure, and link_issue takes that candidate as its optional fix.
 */
#include "kestova/downloads/link_entry_rules.hpp"

#include <algorithm>
#include <cmath>

#include "kestova/router/router.hpp"

namespace kestova::downloads {

using l10n::Text;

namespace {
// The length is passed along because a string_view need not end in a zero byte.
QString t(const l10n::L10n& texts, Text key) {
    const std::string_view s = texts.text(key);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

std::optional<QString> fix_candidate(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty() || text.contains(QStringLiteral("://")) || !text.contains(QLatin1Char('.')))
        return std::nullopt;
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) return std::nullopt;
    // Leading slashes are skipped so that they do not pile up after the scheme. The dot required
    // above stops the loop before the end of the text.
    qsizetype from = 0;
    while (from < text.size() && text[from] == QLatin1Char('/')) ++from;
    return QStringLiteral("https://") + text.mid(from);
}

bool fix_may_help(const std::optional<std::string>& code) {
    return code && (*code == "malformed" || *code == "missing_host");
}

LinkIssue link_issue(const l10n::L10n& texts, const std::optional<std::string>& code,
                     const std::optional<QString>& fix) {
    LinkIssue issue;
    // Everything except "empty" blocks, including a missing code.
    issue.blocking = !(code && *code == "empty");
    issue.fix = fix;
    // A fix decides the message on its own, so the code affects only the blocking flag here.
    if (fix) {
        issue.message = t(texts, Text::getIssueNoScheme);
        return issue;
    }
    const std::string c = code.value_or(std::string());
    // The fallback for a missing code and for codes not listed below, such as "malformed".
    Text key = Text::getIssueIncomplete;
    if (c == "empty") key = Text::getIssueEmpty;
    else if (c == "too_long") key = Text::getIssueTooLong;
    else if (c == "unsupported_scheme") key = Text::getIssueScheme;
    else if (c == "contains_credentials") key = Text::getIssueCredentials;
    issue.message = t(texts, key);
    return issue;
}

LinkIssue empty_clipboard_issue(const l10n::L10n& texts) {
    return LinkIssue{t(texts, Text::getClipboardEmpty), false, std::nullopt};
}

QString analysis_location(const QString& url, const QString& tab) {
    return router::build_location(QStringLiteral("/get/analysis"), {{QStringLiteral("url"), url}, {QStringLiteral("tab"), tab}});
}

int tiles_per_row(double available) { return available >= 1000 ? 4 : 2; }

// Takes the gaps between tiles off first: four tiles have three gaps, two have one. The result is
// 0 when the gaps alone exceed the width.
double tile_width(double available) {
    const int n = tiles_per_row(available);
    return std::max(0.0, (available - (n - 1) * kTileGap) / n);
}

// Rounds to the nearest minute, within 1 to 9999: 89 seconds gives 1, 90 gives 2, and 0 or a
// negative time still gives 1.
int minutes_left(double remaining_seconds) {
    const double whole = std::floor(std::max(0.0, remaining_seconds));
    const double minutes = std::round(whole / 60.0);
    return static_cast<int>(std::clamp(minutes, 1.0, 9999.0));
}

// Copies the first four completed entries in input order, so the caller's order decides what
// counts as recent.
std::vector<api::HistoryInfo> recent_downloads(const std::vector<api::HistoryInfo>& history) {
    std::vector<api::HistoryInfo> out;
    for (const auto& h : history) {
        if (!h.completed) continue;
        out.push_back(h);
        if (out.size() == 4) break;
    }
    return out;
}

}  // namespace kestova::downloads
