/*
 * Keeps the choices made for a web playlist, namely tab, format per tab and ticked entries, and
 * turns them into a start request. Entries are identified by their own index field, and those
 * without a URL can be neither ticked nor sent. format resolves the current offer for both
 * canStart and request, so the button state and the request agree on it. The free functions below
 * build the screen's texts from the playlist and its counts.
 */
#include "kestova/downloads/playlist_choice.hpp"

#include "kestova/downloads/analysis_rules.hpp"


namespace kestova::downloads {

using l10n::Text;

namespace {
QString t(const l10n::L10n& texts, Text key) {
    const std::string_view s = texts.text(key);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// Counted text; `zero` is the form for exactly 0 where the text has one.
QString plural(const l10n::L10n& texts, std::optional<Text> zero, Text one, Text other, double n) {
    const std::string_view z = zero ? texts.text(*zero) : std::string_view();
    return QString::fromStdString(texts.plural({z, texts.text(one), texts.text(other)}, n));
}
}  // namespace

// Starts with every entry that has a URL ticked. Any tab other than "audio" becomes "video", so
// tab_ holds one of two values, as it does after setTab.
PlaylistChoice::PlaylistChoice(api::WebPlaylist playlist, const QString& tab)
    : playlist_(std::move(playlist)), tab_(tab == QLatin1String("audio") ? QStringLiteral("audio") : QStringLiteral("video")) {
    selectAll(true);
}

void PlaylistChoice::setTab(const QString& tab) {
    tab_ = tab == QLatin1String("audio") ? QStringLiteral("audio") : QStringLiteral("video");
}

const std::vector<api::FormatOffer>& PlaylistChoice::formats() const {
    return audio() ? playlist_.audioOffers : playlist_.videoOffers;
}

// The pick is remembered as an id and looked up in the current tab's offers. If no offer has that
// id, the preferred format for the settings is used, as when nothing was picked.
std::optional<api::FormatOffer> PlaylistChoice::format(const std::optional<api::GetSettings>& settings) const {
    const auto& offers = formats();
    if (auto it = picked_.find(tab_); it != picked_.end())
        for (const auto& o : offers)
            if (o.id == it->second) return o;
    return preferredFormat(offers, settings, audio());
}

// Stored under the current tab, so switching from video to audio and back keeps both picks.
void PlaylistChoice::pick(const std::string& offerId) { picked_[tab_] = offerId; }

std::size_t PlaylistChoice::available() const {
    std::size_t n = 0;
    for (const auto& e : playlist_.entries) n += e.url.has_value();
    return n;
}

// Comparing sizes is enough because toggle and selectAll insert only entries with a URL; it relies
// on distinct entry indexes. A playlist with nothing available is never fully chosen.
bool PlaylistChoice::allChosen() const { return available() > 0 && chosen_.size() == available(); }

void PlaylistChoice::toggle(uint32_t index) {
    // erase reports whether the index was ticked, so a ticked entry is cleared here and the loop
    // below handles ticking. An unknown index or an entry without a URL changes nothing.
    if (chosen_.erase(index)) return;
    for (const auto& e : playlist_.entries)
        if (e.index == index && e.url) {
            chosen_.insert(index);
            return;
        }
}

void PlaylistChoice::selectAll(bool select) {
    chosen_.clear();
    if (!select) return;
    for (const auto& e : playlist_.entries)
        if (e.url) chosen_.insert(e.index);
}

bool PlaylistChoice::canStart(const std::optional<api::GetSettings>& settings) const {
    return !starting_ && !chosen_.empty() && format(settings).has_value();
}

// Returns nullopt without an offer or a ticked entry. It does not look at starting_; that check
// belongs to canStart.
std::optional<api::WebPlaylistStart> PlaylistChoice::request(const l10n::L10n& texts,
                                                             const std::optional<api::GetSettings>& settings) const {
    const auto offer = format(settings);
    if (!offer || chosen_.empty()) return std::nullopt;
    api::WebPlaylistStart r;
    r.title = playlist_.title;
    r.audio = audio();
    r.formatId = offer->id;
    r.formatLabel = offer->label;
    r.extension = offer->extension;
    r.inFolder = inFolder_;
    // Walking the playlist rather than chosen_ puts the picks in playlist order, whatever order
    // they were ticked in.
    for (const auto& e : playlist_.entries) {
        if (!e.url || !chosen_.count(e.index)) continue;
        r.picks.push_back(api::WebPlaylistPick{e.index, *e.url, entry_title(texts, e).toStdString(), e.thumbnail});
    }
    return r;
}

// For a truncated list of 200 entries with a count of 350 this says the first 200 of 350. If the
// count is missing or not above 200, it names just the first 200.
QString playlist_count_text(const l10n::L10n& texts, const api::WebPlaylist& p) {
    const uint64_t n = p.entries.size();
    if (p.truncated) {
        const std::string ns = l10n::format_number(l10n::intl_locale(texts.localeName()), static_cast<double>(n));
        if (!p.count || n >= *p.count) return QString::fromStdString(l10n::fill(texts.text(Text::getFirstItems), {{"n", ns}}));
        const std::string total = l10n::format_number(l10n::intl_locale(texts.localeName()), static_cast<double>(*p.count));
        return QString::fromStdString(l10n::fill(texts.text(Text::getFirstOf), {{"n", ns}, {"total", total}}));
    }
    // A list that is not truncated shows the reported count when there is one, otherwise the
    // number of entries.
    return plural(texts, std::nullopt, Text::getItemsOne, Text::getItemsOther, static_cast<double>(p.count.value_or(n)));
}

// An untitled entry is named by its index, so request also sends a title for it.
QString entry_title(const l10n::L10n& texts, const api::WebPlaylistEntry& e) {
    if (!e.title.empty()) return QString::fromStdString(e.title);
    return QString::fromStdString(l10n::fill(texts.text(Text::getItemNumber), {{"n", std::to_string(e.index)}}));
}

QString playlist_start_label(const l10n::L10n& texts, std::size_t chosen, bool starting) {
    if (starting) return t(texts, Text::getPreparing);
    return plural(texts, Text::getDownloadItemsZero, Text::getDownloadItemsOne, Text::getDownloadItemsOther,
                  static_cast<double>(chosen));
}

QString playlist_added_text(const l10n::L10n& texts, uint32_t added) {
    return plural(texts, std::nullopt, Text::getPlaylistAddedOne, Text::getPlaylistAddedOther, added);
}

QString playlist_refused_text(const l10n::L10n& texts, const std::string& error) {
    // Looks for the code anywhere in the error, so text around "queue_full" does not hide it;
    // other errors get the general refusal.
    return t(texts, error.find("queue_full") != std::string::npos ? Text::getQueueFull : Text::getPlaylistRefused);
}

QString playlist_info_line(const api::WebPlaylist& p) {
    QString line = QString::fromStdString(p.sourceHost);
    // An uploader equal to the host is left out, so the line does not show the same name twice.
    if (!p.uploader.empty() && p.uploader != p.sourceHost) {
        if (!line.isEmpty()) line += QStringLiteral(" · ");
        line += QString::fromStdString(p.uploader);
    }
    return line;
}

}  // namespace kestova::downloads
