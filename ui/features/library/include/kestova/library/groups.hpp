// Albums and artists: the groups of the audio library as the core computes them, the tracks of one
// group, how a group page is opened and a whole group played, the albums and artists screen's
// ordering, filters, grid and remembered views, and the values of a group page.
//
// - groupsProvider(kind): the core's groups for "album" or "artist", shared and never changed in
//   place; kept in memory and loaded again only after an invalidation, which asks the core only
//   for the groups changed since the last answer (libraryGroupChanges) and merges them into the
//   groups kept for the library. An answer that changed nothing gives the same shared list again,
//   so a view can tell that it has nothing to redo (a million tracks make 83,000 albums).
// - groupTracksProvider(key): the tracks of one group (one page of 500, album filter for albums,
//   artist filter for artists); kept like the groups.
//   Both families are invalidated by every library refresh (refreshLibrary, rank 30), so a page
//   opened again after a scan, a retag or a removal shows the library as it is now.
// - openGroup: goes to "/listen/music/albums/album" or "/listen/music/artists/artist" with the name
//   as the query parameter "name".
// - playGroup: waits for the group's tracks, sets the queue's shuffle mode to `shuffle`, then plays
//   the whole list from `start` (clamped by the queue). An empty list queues nothing and leaves the
//   shuffle mode. Failures reach the caller.
// - groupViewsProvider (GroupViewsController): the sort and the grid/list choice of each kind,
//   read once from the settings key "groupViews"; set() publishes at once, then writes (a failed
//   write is logged and the choice stays for this run).
//
// Rules are functions of their inputs; providers and routines are for the UI thread only.
#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

enum class GroupKind { album, artist };
// "album" or "artist": also the kind text of the core's libraryGroups.
QString group_kind_name(GroupKind kind);
std::optional<GroupKind> group_kind_of(const QString& name);

// A group by kind and name exactly as the caller passed it (names differing in case differ).
struct GroupKey {
    GroupKind kind = GroupKind::album;
    QString name;
    bool operator==(const GroupKey&) const = default;
};
std::string state_key(const GroupKey& key);

// Never null once answered.
using SharedGroups = std::shared_ptr<const std::vector<api::LibraryGroup>>;
extern const state::FutureFamily<SharedGroups, GroupKind> groupsProvider;
extern const state::FutureFamily<std::vector<api::LibraryItem>, GroupKey> groupTracksProvider;

// Both families, every member: the library refresh, a saved tag edit and a removal call it.
void invalidateGroups(state::Container& container);

// The tracks query of a group: limit 500 from 0, everything else at its default.
ui::TracksQuery group_tracks_query(const GroupKey& key);
// The page location of a group, its name percent-encoded as "name".
QString group_location(const GroupKey& key);

void openGroup(state::Container& container, const GroupKey& key);
QCoro::Task<void> playGroup(state::Container& container, GroupKey key, bool shuffle = false, int start = 0);

// A count of the core (unsigned 64-bit) as a signed one; beyond the range, the largest value.
int64_t signed_count(uint64_t value);

// "1.5 KB", "5.1 MB", "1,5 Go": the unit from the bytes, one decimal below 10.
QString formatSize(const l10n::L10n& texts, uint64_t bytes);
// "{minutes} min" under an hour, else "{hours} h {minutes} min"; seconds rounded first.
QString durationWords(double seconds);
// The placeholder seed of a group's cover: a stable hash of its name.
int group_seed(const QString& name);
// A cover file as an image source ("file:" URL, "#", "?" and "%" in names encoded); "" for none.
QString cover_url(const QString& path);

// ---------------------------------------------------------------------------------------------
// The albums and artists screen

enum class GroupSort { added, name, artist, year, plays, tracks };
enum class AlbumFilter { lossless, downloaded, compilation, noCover };

QString sort_name(GroupSort sort);
std::optional<GroupSort> group_sort_of(const QString& name);
// The sorts a kind offers, the first being its default.
const std::vector<GroupSort>& offered_sorts(GroupKind kind);
QString sortLabel(const l10n::L10n& texts, GroupSort sort);
QString filter_name(AlbumFilter filter);
std::optional<AlbumFilter> album_filter_of(const QString& name);

struct GroupView {
    GroupSort sort = GroupSort::added;
    bool list = false;
    bool operator==(const GroupView&) const = default;
};
using GroupViews = std::map<GroupKind, GroupView>;
GroupView default_view(GroupKind kind);
// The stored value read leniently: what is missing or wrong takes the kind's default.
GroupViews group_views_of(const QJsonValue& stored);
QJsonObject group_views_json(const GroupViews& views);

// A sorted copy (the names compared lower-cased, code unit by code unit).
std::vector<api::LibraryGroup> sortGroups(const std::vector<api::LibraryGroup>& groups, GroupSort sort);
bool albumMatches(const api::LibraryGroup& group, std::optional<AlbumFilter> filter);
// The indexes of the groups that pass `filter`, in the order of sortGroups.
std::vector<int> group_order(const std::vector<api::LibraryGroup>& groups, GroupSort sort,
                             std::optional<AlbumFilter> filter);

// "8 albums · 96 tracks · 1.2 GB" or "12 artists · grouped by the “Album artist” tag".
QString group_summary(const l10n::L10n& texts, GroupKind kind, const std::vector<api::LibraryGroup>& groups);
QString albums_count_text(const l10n::L10n& texts, int64_t count);
// Field 2 of an artist group read as a decimal count (0 when absent or not a number).
int64_t artist_album_count(const api::LibraryGroup& group);

// The grid of the screen's body of width `width`.
struct GroupGrid {
    int columns = 2;
    double tile = 0;
    double gap = 0;
    double rowSpacing = 0;
    double cellHeight = 0;
    double sideMargin = 0;
    double bottomMargin = 0;
    bool operator==(const GroupGrid&) const = default;
};
GroupGrid group_grid(GroupKind kind, double width, bool phone);

class GroupViewsController : public state::Notifier<std::optional<GroupViews>> {
public:
    ~GroupViewsController() override;
    std::optional<GroupViews> build(state::Ref ref) override;
    // Publishes the kind's view at once, then stores every kind under "groupViews".
    QCoro::Task<void> set(GroupKind kind, GroupView view);
    // The kind's view: the published one, else the default.
    GroupView view(GroupKind kind) const;

private:
    QCoro::Task<void> load(state::Ref ref);
    std::shared_ptr<bool> alive_;
};
extern const state::NotifierProvider<GroupViewsController> groupViewsProvider;

// ---------------------------------------------------------------------------------------------
// A group page

struct GroupPage {
    std::optional<api::LibraryGroup> group;      // matched by name, ignoring case
    std::optional<std::string> cover;            // the group's, else the first track's with one
    std::vector<api::LibraryGroup> albums;       // artist pages: the albums of its tracks, newest first
    std::optional<std::string> singleFormat;     // the one format line of all tracks
    QString details;                             // "3 albums · 40 tracks · 2 h 31 min · played 57 times"
    std::vector<int> mostPlayed;                 // artist pages: indexes into the tracks, at most 5
};
// `groups`: the kind's groups when loaded; `albumGroups`: the album groups when loaded (artist pages).
GroupPage group_page(const l10n::L10n& texts, const GroupKey& key, const std::vector<api::LibraryGroup>* groups,
                     const std::vector<api::LibraryGroup>* albumGroups, const std::vector<api::LibraryItem>& tracks);

}  // namespace kestova::library
