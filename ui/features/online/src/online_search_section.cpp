/*
 * Shows online hits as a section of a wider search, with the query and the choice between the
 * short and the full view set from outside. The search is watched only while the tools are ready
 * and the query is not empty. rebuild() turns its state into a phase, tiles and a link text, then
 * emits changed(). Actions by index refer to the list behind the tiles, and start() does its work
 * once, given a container.
 */
#include "kestova/online/online_search_section.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_playback.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvOnline)

namespace kestova::online {

using l10n::Text;
using playback::OnlineFailure;
using playback::OnlineFailureKind;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return QString::fromUtf8(texts().text(key).data(), qsizetype(texts().text(key).size())); }
QString filled(Text key, const char* place, const QString& value) {
    const std::string v = value.toStdString();
    return QString::fromStdString(l10n::fill(texts().text(key), {{place, v}}));
}
}  // namespace

OnlineSearchSectionModel::OnlineSearchSectionModel(QObject* parent)
    : QObject(parent), results_([this] { rebuild(); }), tileMaker_(this, [this] { rebuild(); }) {
    // Only texts depend on the language here, so a rebuild is enough and the search goes on.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] { rebuild(); });
}

OnlineSearchSectionModel::~OnlineSearchSectionModel() = default;

void OnlineSearchSectionModel::componentComplete() {
    if (!container_) {
        QQmlEngine* engine = qmlEngine(this);
        if (engine) setContainer(state::Container::attachedTo(engine));
    }
    start();
}

void OnlineSearchSectionModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    tileMaker_.setContainer(c);
    emit changed();
}

void OnlineSearchSectionModel::setQuery(const QString& value) {
    // The query is stored trimmed, so the other methods can use it as a key or test it for
    // emptiness directly.
    const QString trimmed = value.trimmed();
    if (trimmed == query_) return;
    query_ = trimmed;
    results_.forget();
    if (started_) {
        watchSearch();
        rebuild();
    } else {
        // Before start() there is nothing to search yet; start() picks up the stored query.
        emit changed();
    }
}

// Both views use the same search and limit, so only the rows and the link are rebuilt.
void OnlineSearchSectionModel::setAll(bool all) {
    if (all == all_) return;
    all_ = all;
    if (started_)
        rebuild();
    else
        emit changed();
}

void OnlineSearchSectionModel::start() {
    if (started_ || !container_) return;
    started_ = true;
    state::Container& c = *container_;
    try {
        status_ = c.watch(
            onlineStatusProvider,
            [this](const OnlineStatus& s) {
                const bool ready = s == OnlineStatus::ready;
                // Only a switch into or out of ready matters; moving between the other states must
                // not restart the search.
                if (ready == ready_) return;
                ready_ = ready;
                watchSearch();
                rebuild();
            },
            true);
        queue_ = c.watch(playback::queueProvider, [this](const playback::QueueState&) { rebuild(); });
        // Sharing the tile maker's queue merges download changes and arriving pictures into one
        // rebuild.
        downloads_ = c.watch(downloads::downloadsProvider, [this](const downloads::DownloadsState&) { tileMaker_.post(); });
    } catch (...) {
        qCWarning(kvOnline) << "search section:" << state::error_text(std::current_exception());
    }
    watchSearch();
    rebuild();
}

void OnlineSearchSectionModel::watchSearch() {
    // When not wanted, the empty key drops the running search as well as preventing a new one.
    const bool wanted = ready_ && !query_.isEmpty();
    results_.watch(container_, wanted ? std::optional<SearchKey>(SearchKey{kLimit, query_}) : std::nullopt);
}

const std::vector<api::OnlineTrack>* OnlineSearchSectionModel::shownList() const {
    // A list kept by the watch is hidden while the tools are not ready or the query is empty.
    return query_.isEmpty() || !ready_ ? nullptr : results_.list();
}

// The returned reference may point into the watch, so it must not be kept across a new
// watchSearch().
const std::map<QString, api::LibraryItem>& OnlineSearchSectionModel::copies() const {
    static const std::map<QString, api::LibraryItem> none;
    return results_.copies() ? *results_.copies() : none;
}

int OnlineSearchSectionModel::count() const {
    const std::vector<api::OnlineTrack>* list = shownList();
    // -1 means no list yet, as distinct from 0 for a search that found nothing.
    return list ? static_cast<int>(list->size()) : -1;
}

QString OnlineSearchSectionModel::emptyText() const { return filled(Text::searchNoOnline, "query", query_); }

void OnlineSearchSectionModel::rebuild() {
    problem_.clear();
    tiles_.clear();
    link_.clear();
    const std::vector<api::OnlineTrack>* list = shownList();
    std::optional<OnlineFailure> failure;
    const auto& value = results_.value();
    if (ready_ && value && value->hasError() && !value->isLoading()) failure = OnlineFailure::of(value->error());
    // A canceled search shows its list if there is one, otherwise the placeholder.
    if (failure && failure->kind() != OnlineFailureKind::canceled) {
        phase_ = QStringLiteral("problem");
        problem_ = onlineProblemMap(failure->kind());
    } else if (!list) {
        phase_ = QStringLiteral("placeholder");
    } else if (list->empty()) {
        phase_ = QStringLiteral("empty");
    } else {
        phase_ = QStringLiteral("results");
        const int n = static_cast<int>(list->size());
        // Only the full view is capped here; the short view shows the whole list it was given.
        const int rows = all_ ? std::min(n, kAllRows) : n;
        for (int i = 0; i < rows; ++i) tiles_.push_back(tileMaker_.tile((*list)[size_t(i)], copies()));
        // The full view has a link with the total count only when rows were cut off; if all fit,
        // link_ stays empty. The short view always links onward.
        if (all_ && n > kAllRows)
            link_ = filled(Text::searchSeeAll, "n", QString::number(n));
        else if (!all_)
            link_ = t(Text::searchMoreResults);
    }
    emit changed();
}

void OnlineSearchSectionModel::play(int index) {
    const std::vector<api::OnlineTrack>* list = shownList();
    if (!container_ || !list || index < 0 || index >= static_cast<int>(list->size())) return;
    // The whole list is passed, including hits beyond the visible rows; tiles start at the list's
    // first entry, so the index fits both.
    playback::run_logged(playOnline(*container_, *list, index, copies(), t(Text::searchUnknownArtist)),
                         QStringLiteral("search: online play"));
}

void OnlineSearchSectionModel::playClip(int index) {
    const std::vector<api::OnlineTrack>* list = shownList();
    // In the full view there can be fewer tiles than hits, so both bounds are checked.
    if (!container_ || !list || index < 0 || index >= tiles_.size() || index >= static_cast<int>(list->size())) return;
    playResultClip(*container_, tiles_[index].toMap(), (*list)[size_t(index)]);
}

void OnlineSearchSectionModel::obtain(int index) {
    const std::vector<api::OnlineTrack>* list = shownList();
    if (!container_ || !list || index < 0 || index >= tiles_.size() || index >= static_cast<int>(list->size())) return;
    obtainResult(this, container_, tiles_[index].toMap(), (*list)[size_t(index)]);
}

void OnlineSearchSectionModel::act(const QString& action) {
    if (!container_) return;
    try {
        if (action == QLatin1String("tools")) {
            container_->read(router::routerProvider)->go(QStringLiteral("/get"));
        } else if (action == QLatin1String("tracks")) {
            container_->read(router::routerProvider)->go(QStringLiteral("/listen/music/tracks"));
        } else if (action == QLatin1String("retry") && !query_.isEmpty()) {
            // The key must equal the one from watchSearch(), or the search on show would not be
            // the one invalidated.
            container_->invalidate(onlineSearchProvider(SearchKey{kLimit, query_}));
        }
    } catch (...) {
        qCWarning(kvOnline) << "search section: action:" << state::error_text(std::current_exception());
    }
}

void OnlineSearchSectionModel::followLink() {
    // An empty link_ means no link is shown, so there is nothing to follow.
    if (link_.isEmpty() || !container_) return;
    // The full view only emits a signal asking for the online filter; the short view opens the
    // online page with the same query.
    if (all_) {
        emit filterWanted(QStringLiteral("online"));
        return;
    }
    try {
        container_->read(router::routerProvider)->go(onlineUri(query_));
    } catch (...) {
        qCWarning(kvOnline) << "search section: more:" << state::error_text(std::current_exception());
    }
}

}  // namespace kestova::online
