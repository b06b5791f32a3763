/*
 * Turns a search text and the core's raw hits into the sectioned, ranked result that a search view
 * reads. The search provider trims its key, awaits the hits from the search api, then the album
 * and artist group lists, and passes all three to build_search_data. Hits are split by section and
 * sorted by how well their titles fit; groups are kept when their names match the query's words.
 * Both comparisons work on folded text, so case and the listed accents do not matter.
 */
#include "kestova/library/search_data.hpp"

#include <QtCore/QPointer>

#include <algorithm>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/library_data.hpp"

namespace kestova::library {

namespace {

// The replacement of one lower-case character, or null when it stays.
const char* folded_char(char16_t c) {
    // Lists lower-case letters alone, so the caller lowers the text first. Two entries give two
    // letters (æ becomes ae), so a folded text can be longer than its source and positions do not
    // carry over.
    switch (c) {
        case u'à': case u'á': case u'â': case u'ä': case u'ã': case u'å': return "a";
        case u'æ': return "ae";
        case u'ç': return "c";
        case u'è': case u'é': case u'ê': case u'ë': return "e";
        case u'ì': case u'í': case u'î': case u'ï': return "i";
        case u'ñ': return "n";
        case u'ò': case u'ó': case u'ô': case u'ö': case u'õ': return "o";
        case u'œ': return "oe";
        case u'ù': case u'ú': case u'û': case u'ü': return "u";
        case u'ý': case u'ÿ': return "y";
        default: return nullptr;
    }
}

// Expects folded text: an upper-case letter or a letter outside a-z counts as a separator here.
bool word_char(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// The words of a folded text: its runs of a-z and 0-9.
std::vector<QStringView> words_of(QStringView text) {
    // The views point into the text passed in, so the caller keeps that text alive as long as it
    // uses the words.
    std::vector<QStringView> words;
    qsizetype start = -1;
    // Runs one step past the end so that a word touching the end is closed by the same branch: "ab
    // c1" gives "ab" when i is 2 and "c1" when i is 5.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool in = i < text.size() && word_char(text[i]);
        if (in && start < 0) start = i;
        if (!in && start >= 0) {
            words.push_back(text.mid(start, i - start));
            start = -1;
        }
    }
    return words;
}

// True when each query word starts some word of the name, in any order: "mo da" matches "dark
// moon". One name word may serve several query words.
bool words_match(QStringView folded, const std::vector<QStringView>& queryWords) {
    // Without this check a query with no words would pass the loop below untested and match every
    // name.
    if (queryWords.empty()) return false;
    const std::vector<QStringView> names = words_of(folded);
    for (QStringView q : queryWords) {
        bool found = false;
        for (QStringView n : names)
            if (n.startsWith(q)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

}  // namespace

QString fold(const QString& text) {
    // Lowering comes first because the replacement table has no upper-case entries: "Été" becomes
    // "été" and then "ete".
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower) {
        if (const char* r = folded_char(c.unicode())) {
            out += QLatin1String(r);
        } else {
            out += c;
        }
    }
    return out;
}

bool matchesWords(const QString& text, const QString& query) {
    const QString q = fold(query);
    return words_match(fold(text), words_of(q));
}

// Gives 3 for equal titles, 2 when the title starts with the query and 1 for anything else, never
// 0. For the query "ete " the title "Été" scores 3 and "Eternal" scores 2. Unlike the word match,
// inner spaces and punctuation count.
int titleScore(const QString& title, const QString& query) {
    const QString t = fold(title).trimmed();
    const QString q = fold(query).trimmed();
    if (t == q) return 3;
    if (t.startsWith(q)) return 2;
    return 1;
}

std::optional<api::SearchHit> SearchData::best() const {
    std::optional<api::SearchHit> top;
    int topScore = 0;
    for (const auto* list : {&music, &focus, &cinema})
        for (const auto& hit : *list) {
            const int score = titleScore(QString::fromStdString(hit.item.title), query);
            // Strictly greater, so on equal scores the earlier hit stays, with music before focus
            // before cinema. The lowest score is 1, so the result is empty just when all three
            // lists are.
            if (score > topScore) {
                topScore = score;
                top = hit;
            }
        }
    return top;
}

SearchData build_search_data(const QString& query, const api::SearchResults& results,
                             const std::vector<api::LibraryGroup>& albums, const std::vector<api::LibraryGroup>& artists) {
    SearchData data;
    data.query = query;
    for (const auto& hit : results.hits) {
        switch (hit.section) {
            case api::SearchSection::music: data.music.push_back(hit); break;
            case api::SearchSection::focus: data.focus.push_back(hit); break;
            case api::SearchSection::cinema: data.cinema.push_back(hit); break;
        }
    }
    // Ranked by title score, high to low; equal scores keep the core's order.
    for (auto* list : {&data.music, &data.focus, &data.cinema}) {
        std::vector<std::pair<int, api::SearchHit>> scored;
        scored.reserve(list->size());
        // The title is still intact when it is scored, since std::move is a mere cast and the hit
        // is moved inside emplace_back, after both arguments are ready.
        for (auto& hit : *list) scored.emplace_back(titleScore(QString::fromStdString(hit.item.title), query), std::move(hit));
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        list->clear();
        for (auto& [score, hit] : scored) list->push_back(std::move(hit));
    }
    // Kept as a named local because queryWords holds views into it for the rest of the function.
    const QString foldedQuery = fold(query);
    const std::vector<QStringView> queryWords = words_of(foldedQuery);
    if (!queryWords.empty()) {
        // Groups keep the order of the lists passed in; they are filtered but not ranked.
        for (const auto& g : albums)
            if (words_match(fold(QString::fromStdString(g.name)), queryWords)) data.albums.push_back(g);
        for (const auto& g : artists)
            if (words_match(fold(QString::fromStdString(g.name)), queryWords)) data.artists.push_back(g);
    }
    return data;
}

namespace {

// The value of a future provider once it has one, as a dependency of the build of `ref`. The
// dependency is taken after the wait, so that the provider's own first answer does not restart
// this build.
template <class T>
QCoro::Task<T> await_value(state::Ref ref, state::FutureProvider<T> p) {
    state::Container& c = ref.container();
    if (c.read(p).isLoading()) {
        // Shared with the callback, so the gate exists as long as either side still holds it.
        auto gate = std::make_shared<Gate>();
        state::Subscription s = c.watch(p, [gate](const state::AsyncValue<T>& v) {
            if (!v.isLoading()) gate->open();
        });
        // Read again because the value may have arrived while the subscription was being set up;
        // waiting is then needless.
        if (c.read(p).isLoading()) {
            Gate::Awaiter wait{gate};
            co_await wait;
        }
    }
    // The build may have been replaced during the wait, and its ref must not take new dependencies
    // after that.
    if (!ref.mounted()) throw state::StateError("search: rebuilt while waiting for the groups");
    const state::AsyncValue<T>& v = ref.watch(p);
    co_return v.requireValue();
}

class CorvaSearchApi final : public SearchApi {
public:
    explicit CorvaSearchApi(state::Container& c) : container_(&c) {}
    QCoro::Task<api::SearchResults> search(QString query) override {
        if (!container_) throw std::runtime_error("the state container is gone");
        const std::string db = container_->read(dbPathProvider).toStdString();
        if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("library");
        // The converted strings are locals of the coroutine, so they last until the awaited call
        // is done.
        const std::string q = query.toStdString();
        co_return co_await ui::CorvaLib::instance().api().librarySearch(db, q);
    }

private:
    // This object is handed out by shared pointer and can outlive the container; the pointer then
    // turns null and search() throws.
    QPointer<state::Container> container_;
};
}  // namespace

const state::Provider<std::shared_ptr<SearchApi>> searchApiProvider =
    state::Provider<std::shared_ptr<SearchApi>>([](state::Ref ref) -> std::shared_ptr<SearchApi> {
        return std::make_shared<CorvaSearchApi>(ref.container());
    }).named("searchApi");

const state::FutureFamily<SearchData, QString> searchProvider =
    state::FutureFamily<SearchData, QString>([](state::Ref ref, const QString& key) -> QCoro::Task<SearchData> {
        const QString q = key.trimmed();
        // A blank key gives empty data at once, without asking the api or the group lists.
        if (q.isEmpty()) co_return SearchData{};
        const std::shared_ptr<SearchApi> api = ref.watch(searchApiProvider);
        const api::SearchResults results = co_await api->search(q);
        // The group lists are watched so that a library refresh searches again.
        SharedGroups albums, artists;
        {
            const auto provider = groupsProvider(GroupKind::album);
            albums = co_await await_value(ref, provider);
        }
        {
            const auto provider = groupsProvider(GroupKind::artist);
            artists = co_await await_value(ref, provider);
        }
        co_return build_search_data(q, results, *albums, *artists);
    })
        .keepAlive()
        .named("search");

}  // namespace kestova::library
