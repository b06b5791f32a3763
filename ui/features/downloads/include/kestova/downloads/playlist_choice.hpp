// The choice on a web playlist's result: the tab (video or audio only), one quality per tab,
// the chosen entries, the folder option, and the request that queues them.
//
// PlaylistChoice holds the state of one result (a new analysis makes a new one): `chosen` starts
// with every entry that has a link and never holds one without; `inFolder` starts on. Texts come
// from the given language. UI thread only; no Qt objects.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

class PlaylistChoice {
public:
    // `tab` is the analysis screen's tab: "audio" opens on audio, anything else on video.
    PlaylistChoice(api::WebPlaylist playlist, const QString& tab);

    const api::WebPlaylist& playlist() const { return playlist_; }
    const QString& tab() const { return tab_; }
    void setTab(const QString& tab);  // "video" or "audio"
    bool audio() const { return tab_ == QLatin1String("audio"); }

    const std::vector<api::FormatOffer>& formats() const;
    // The tab's pick when an offer has that id, else the saved preference; none for no offers.
    std::optional<api::FormatOffer> format(const std::optional<api::GetSettings>& settings) const;
    void pick(const std::string& offerId);

    std::size_t available() const;  // entries with a link
    std::size_t chosenCount() const { return chosen_.size(); }
    bool isChosen(uint32_t index) const { return chosen_.count(index) > 0; }
    bool allChosen() const;
    void toggle(uint32_t index);   // an entry without a link stays out
    void selectAll(bool select);

    bool inFolder() const { return inFolder_; }
    void setInFolder(bool on) { inFolder_ = on; }

    bool starting() const { return starting_; }
    void setStarting(bool on) { starting_ = on; }
    bool canStart(const std::optional<api::GetSettings>& settings) const;

    // The request for the chosen entries in playlist order; none when it cannot start.
    std::optional<api::WebPlaylistStart> request(const l10n::L10n& texts,
                                                 const std::optional<api::GetSettings>& settings) const;

private:
    api::WebPlaylist playlist_;
    QString tab_;
    std::map<QString, std::string> picked_;
    std::set<uint32_t> chosen_;
    bool inFolder_ = true;
    bool starting_ = false;
};

// Header count: "First n items", "First n of total", or the counted "n items".
QString playlist_count_text(const l10n::L10n& texts, const api::WebPlaylist& playlist);
// An entry's shown title: its own, or "Item <index>".
QString entry_title(const l10n::L10n& texts, const api::WebPlaylistEntry& entry);
// "Preparing…" while starting, else the counted "Download" / "Download 1 item" / "Download n items".
QString playlist_start_label(const l10n::L10n& texts, std::size_t chosen, bool starting);
// The toast after a start: counted "n downloads added to the queue".
QString playlist_added_text(const l10n::L10n& texts, uint32_t added);
// The toast after a refusal: the full-queue text when the error says so, else the general one.
QString playlist_refused_text(const l10n::L10n& texts, const std::string& error);
// Source, then author unless it equals the source, joined by " · ".
QString playlist_info_line(const api::WebPlaylist& playlist);

}  // namespace kestova::downloads
