// The data of the global search page: the core's library hits for one query, split by section and
// ranked by title, and the album and artist groups whose names match the query word by word.
//
// - fold: lower-cases, then replaces the common Latin accented letters by plain ones (à→a, æ→ae,
//   œ→oe, ç→c, ...); every other character passes unchanged. Pure; any text; any thread.
// - matchesWords: every query word (runs of a-z and 0-9 of the folded query) is a prefix of some
//   word of the folded text. A query without words matches nothing, so a query of symbols never
//   lists every group.
// - titleScore: 3 when the folded, trimmed title equals the folded, trimmed query, 2 when it starts
//   with it, else 1.
// - SearchData::best: the first hit whose score beats every earlier one, walking music, focus,
//   then cinema hits.
// - searchProvider(query): one entry per trimmed query, kept for the container's life; an empty
//   query answers the empty data without a core call. It watches the two group lists, so every
//   library refresh makes the shown query search again. A failure of the core, of the database
//   path or of a group list fails the whole entry.
//
// Providers are for the UI thread only.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

QString fold(const QString& text);
bool matchesWords(const QString& text, const QString& query);
int titleScore(const QString& title, const QString& query);

enum class SearchFilter { all, music, cinema, focus, online };

struct SearchData {
    QString query;
    std::vector<api::SearchHit> music;
    std::vector<api::SearchHit> focus;
    std::vector<api::SearchHit> cinema;
    std::vector<api::LibraryGroup> albums;
    std::vector<api::LibraryGroup> artists;

    int64_t musicCount() const { return static_cast<int64_t>(music.size() + albums.size() + artists.size()); }
    int64_t total() const { return musicCount() + static_cast<int64_t>(focus.size() + cinema.size()); }
    bool isEmpty() const { return total() == 0; }
    std::optional<api::SearchHit> best() const;
};

// Steps 4 to 6 of an entry: split, rank and filter (`query` already trimmed).
SearchData build_search_data(const QString& query, const api::SearchResults& results,
                             const std::vector<api::LibraryGroup>& albums, const std::vector<api::LibraryGroup>& artists);

class SearchApi {
public:
    virtual ~SearchApi() = default;
    // librarySearch on the opened database with at most 200 hits; the query as given.
    virtual QCoro::Task<api::SearchResults> search(QString query) = 0;
};
extern const state::Provider<std::shared_ptr<SearchApi>> searchApiProvider;
extern const state::FutureFamily<SearchData, QString> searchProvider;

}  // namespace kestova::library
