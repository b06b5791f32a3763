// Smart playlists: named rule sets kept by the UI under the settings key "smartPlaylists" (never
// in the core's playlist tables) and turned into one library track query each time one is shown.
//
// JSON: a rule set is the object {"text", "artist", "album", "favorites", "neverPlayed", "hiRes",
// "addedDays", "sort", "reverse", "limit"} in this order ("addedDays" and "limit" a number or
// null, "sort" a TrackSort name); a playlist is {"id", "name", "rules"}; the key holds an array.
// Reading is lenient value by value (a wrong value takes its default; an entry that is not an
// object or whose id or name is no string is dropped) and never fails.
//
// Two rule sets are equal exactly when their JSON objects are; state_key (the compact JSON text)
// keys the track query family, so an equal edit reuses the loaded tracks.
//
// SmartPlaylistsController: loads the list once; save() replaces an entry of the same id in place
// or appends; remove() drops the id. Both show the new list at once, then store the whole list; a
// failed store puts the previous list back and fails the caller with the store's error.
//
// UI thread only (the controller and the providers); the free functions are pure.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {
class Gate;
}

namespace kestova::playlists {

using library::TrackSort;

inline constexpr int kSmartDays[] = {7, 30, 90, 365};
inline constexpr int kSmartLimits[] = {25, 50, 100, 250};
inline constexpr uint32_t kSmartAllLimit = 2000;
inline const QString kSmartKey = QStringLiteral("smartPlaylists");

struct SmartRules {
    QString text;
    QString artist;
    QString album;
    bool favorites = false;
    bool neverPlayed = false;
    bool hiRes = false;
    std::optional<int> addedDays;
    TrackSort sort = TrackSort::added;
    bool reverse = false;
    std::optional<int> limit;
};
QJsonObject to_json(const SmartRules& rules);
SmartRules rules_from_json(const QJsonValue& value);
bool operator==(const SmartRules& a, const SmartRules& b);
std::string state_key(const SmartRules& rules);

struct SmartPlaylist {
    QString id;
    QString name;
    SmartRules rules;
    bool operator==(const SmartPlaylist&) const = default;
};
QJsonObject to_json(const SmartPlaylist& playlist);
QJsonArray to_json(const std::vector<SmartPlaylist>& list);
std::vector<SmartPlaylist> smart_list_from_json(const QJsonValue& value);

// "s" followed by the microseconds since 1970 in base 36, lower-case digits.
QString smart_id(int64_t microsSinceEpoch);
QString new_smart_id();

// The library query of a rule set at `now` (added-since is now less addedDays × 24 h).
ui::TracksQuery smart_query(const SmartRules& rules, const QDateTime& now);

QString sort_label(const l10n::L10n& texts, TrackSort sort);
// The one-line summary: the parts that apply, joined by " · " (the sort always; reverse never).
QString rules_line(const l10n::L10n& texts, const SmartRules& rules);

struct SmartState {
    bool loading = true;
    QString error;  // the failed read's text; the list is empty then
    std::vector<SmartPlaylist> list;
    bool operator==(const SmartState&) const = default;
    const SmartPlaylist* find(const QString& id) const;
};

class SmartPlaylistsController : public state::Notifier<SmartState> {
public:
    SmartPlaylistsController();
    ~SmartPlaylistsController() override;
    SmartState build(state::Ref ref) override;
    QCoro::Task<void> save(SmartPlaylist playlist);
    QCoro::Task<void> remove(QString id);

private:
    QCoro::Task<void> load(state::Ref ref, std::shared_ptr<library::Gate> gate);
    QCoro::Task<void> write(std::vector<SmartPlaylist> next);
    std::shared_ptr<library::Gate> loaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
extern const state::NotifierProvider<SmartPlaylistsController> smartPlaylistsProvider;

// The smart playlist shown in the desktop detail pane; none at first, never stored.
class SelectedSmart : public state::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build(state::Ref) override { return std::nullopt; }
    void set(std::optional<QString> id) { setState(std::move(id)); }
};
extern const state::NotifierProvider<SelectedSmart> selectedSmartProvider;

// The tracks of a rule set: one page of the library query (its items only).
extern const state::FutureFamily<std::vector<api::LibraryItem>, SmartRules> smartTracksProvider;

}  // namespace kestova::playlists
