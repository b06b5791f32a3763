/*
 * Drives the online page by folding the query, tool status, play queue, downloads and suggested
 * sections into one phase with its tiles, sections and problem. Nearly all changes end in
 * rebuild(), which computes this state afresh and emits changed(). Typed text waits for a timer
 * and then only replaces the route; setQuery() is what changes the query and renews the search.
 * start() does its work once and needs a container, so the container has to be in place before it
 * runs.
 */
#include "kestova/online/online_screen_model.hpp"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>

#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/toasts.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/online/obtain_online.hpp"
#include "kestova/online/online_obtain.hpp"
#include "kestova/online/online_playback.hpp"
#include "kestova/online/online_results.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvOnline)

namespace kestova::online {

using l10n::Text;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return QString::fromUtf8(texts().text(key).data(), qsizetype(texts().text(key).size())); }
QString filled(Text key, const char* place, const QString& value) {
    const std::string v = value.toStdString();
    return QString::fromStdString(l10n::fill(texts().text(key), {{place, v}}));
}
QString q(const std::string& s) { return QString::fromStdString(s); }

void logged(QCoro::Task<void> task, const char* what) {
    // The task and label are passed as parameters, not captured, because the coroutine keeps its
    // parameters alive while the lambda object dies at the end of this statement. Only the pointer
    // to the label is kept, so it must be a string literal or live as long as the task.
    [](QCoro::Task<void> job, const char* w) -> QCoro::Task<void> {
        try {
            co_await job;
        } catch (...) {
            qCWarning(kvOnline) << w << "failed:" << state::error_text(std::current_exception());
        }
    }(std::move(task), what);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

GridLayout grid_layout(double width, bool phone) {
    GridLayout g;
    if (phone) {
        g.columns = 2;
        g.cards = 4;
    } else {
        // A column takes at least 200 plus a gap of 14, and the last one needs no gap, hence the
        // added 14. Width 1000 gives 1014 / 214 = 4.7, so 4 columns; the clamp keeps the count
        // from 2 to 6.
        g.columns = std::clamp(static_cast<int>(std::floor((width + 14) / 214)), 2, 6);
        // Fewer than four columns get two rows of cards, otherwise one row: 3 columns give 6
        // cards, 4 give 4.
        g.cards = g.columns < 4 ? 2 * g.columns : g.columns;
    }
    // What the gaps leave is shared evenly: at width 1000 with 4 columns, (1000 - 42) / 4 = 239.5.
    g.cardWidth = (width - 14 * (g.columns - 1)) / g.columns;
    return g;
}

// Only English has its own wording; every other language shares the second query.
QString release_query(l10n::Language language, int year) {
    if (language == l10n::Language::en) return QStringLiteral("new official music video ") + QString::number(year);
    return QStringLiteral("nouveauté gasy ") + QString::number(year) + QStringLiteral(" clip officiel");
}

// ---------------------------------------------------------------------------------------------
// The model

OnlineScreenModel::OnlineScreenModel(QObject* parent)
    : QObject(parent), results_([this] { rebuild(); }), tileMaker_(this, [this] { rebuild(); }) {
    // Each type() restarts this timer, so the text is applied once, 700 ms after the last
    // keystroke.
    debounce_.setSingleShot(true);
    debounce_.setInterval(700);
    connect(&debounce_, &QTimer::timeout, this, [this] { apply(pendingText_); });
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        // Section titles are translated and the release query depends on the language, so the
        // sections are renewed before the rebuild.
        watchSections();
        rebuild();
    });
}

OnlineScreenModel::~OnlineScreenModel() = default;

void OnlineScreenModel::componentComplete() {
    // A container set beforehand wins over the one attached to the engine. If neither exists,
    // start() returns without doing anything.
    if (!container_) {
        QQmlEngine* engine = qmlEngine(this);
        if (engine) container_ = state::Container::attachedTo(engine);
    }
    tileMaker_.setContainer(container_);
    start();
}

// Subscriptions already made are not moved to the new container, so this belongs before
// componentComplete().
void OnlineScreenModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    tileMaker_.setContainer(c);
    emit changed();
}

void OnlineScreenModel::setQuery(const QString& value) {
    if (value == query_) return;
    // Going from "abc" to "abc " stores the text and emits queryChanged(), but searches with the
    // same trimmed query, so results and limit stay.
    const bool differs = value.trimmed() != query_.trimmed();
    query_ = value;
    emit queryChanged();
    if (!differs) return;
    // A new query starts again at the first limit, undoing an earlier more().
    limit_ = 20;
    // watch() leaves the last list in place, which suits a mere change of limit; a new query
    // therefore calls forget() first.
    results_.forget();
    if (started_) {
        watchSearch();
        rebuild();
    }
}

bool OnlineScreenModel::phone() const { return container_ && !container_->read(router::desktopShellProvider); }

void OnlineScreenModel::start() {
    if (started_ || !container_) return;
    started_ = true;
    state::Container& c = *container_;
    try {
        status_ = c.watch(onlineStatusProvider, [this](const OnlineStatus&) { rebuild(); });
        queue_ = c.watch(playback::queueProvider, [this](const playback::QueueState&) { rebuild(); });
        // Download changes are gathered into one rebuild per turn of the event loop, while status
        // and queue changes rebuild at once.
        downloads_ = c.watch(downloads::downloadsProvider, [this](const downloads::DownloadsState&) { scheduleRebuild(); });
        recentWatch_ = c.watch(
            recentOnlineProvider,
            [this](const QStringList& list) {
                // The first recent query feeds the second section, so the sections are checked
                // again before the rebuild.
                recent_ = list;
                watchSections();
                rebuild();
            },
            true);
    } catch (...) {
        // A throw skips the watches that follow it in the block, but the search and sections below
        // are still started.
        qCWarning(kvOnline) << "online screen:" << state::error_text(std::current_exception());
    }
    watchSearch();
    watchSections();
    rebuild();
}

void OnlineScreenModel::watchSearch() {
    const QString query = query_.trimmed();
    // The limit is part of the key, so 20 and 30 hits of one query are separate searches. A blank
    // query passes no key, which drops the current search.
    results_.watch(container_, query.isEmpty() ? std::nullopt : std::optional<SearchKey>(SearchKey{limit_, query}));
}

void OnlineScreenModel::watchSections() {
    if (!container_) return;
    std::vector<std::pair<QString, QString>> wanted{
        {t(Text::onlineNewReleases), release_query(texts().language(), QDate::currentDate().year())}};
    if (!recent_.isEmpty()) wanted.emplace_back(filled(Text::onlineBasedOn, "query", recent_.front()), recent_.front());
    QString key;
    // Titles and queries are joined with separator characters into one key. If it is unchanged,
    // the running watches and loaded tracks are kept; a new language, year or first recent query
    // changes it.
    for (const auto& [title, query] : wanted) key += title + QChar(0) + query + QChar(1);
    if (key == sectionsKey_) return;
    sectionsKey_ = key;
    sectionState_.clear();
    for (const auto& [title, query] : wanted) {
        auto s = std::make_unique<Section>();
        s->title = title;
        s->query = query;
        // The callbacks hold this raw pointer. It stays valid when the vector grows, since only
        // the unique_ptr moves, and the section owns the subscriptions that use it.
        Section* sp = s.get();
        sectionState_.push_back(std::move(s));
        sp->grid = container_->watch(
            onlineGridProvider(query),
            [this, sp](const state::AsyncValue<std::vector<api::OnlineTrack>>& v) {
                // An error counts only once loading has ended, so a section being retried is not
                // hidden as failed.
                sp->failed = v.hasError() && !v.isLoading();
                if (const auto* list = v.value()) {
                    sp->tracks = *list;
                    QStringList ids;
                    for (const auto& tr : *list) ids << q(tr.videoId);
                    // Each new list replaces the former lookup; the old copies stay until the new
                    // lookup brings a value.
                    sp->local = container_->watch(
                        onlineLocalProvider(onlineLocalKey(ids)),
                        [this, sp](const state::AsyncValue<std::map<QString, api::LibraryItem>>& l) {
                            if (l.value()) sp->copies = *l.value();
                            rebuild();
                        },
                        true);
                }
                rebuild();
            },
            true);
    }
}

const std::vector<api::OnlineTrack>* OnlineScreenModel::shownList() const { return results_.list(); }

// Tool status is tested first, then the query, so a search is shown only when the tools are
// neither starting nor absent. Without a query the phase is "discover".
void OnlineScreenModel::rebuild() {
    if (!container_) return;
    QString phase;
    problem_.clear();
    tiles_.clear();
    loadingMore_ = moreShown_ = false;
    auto setProblem = [this](OnlineFailureKind kind) { problem_ = onlineProblemMap(kind); };
    // If reading the status throws, this value stands and the page shows "starting".
    OnlineStatus status = OnlineStatus::starting;
    try {
        status = container_->read(onlineStatusProvider);
    } catch (...) {
    }
    const QString query = query_.trimmed();
    if (status == OnlineStatus::starting) {
        phase = QStringLiteral("starting");
    } else if (status == OnlineStatus::noTools) {
        phase = QStringLiteral("noTools");
        setProblem(OnlineFailureKind::tools);
    } else if (!query.isEmpty()) {
        const auto& searchValue = results_.value();
        const auto& knownCopies = results_.copies();
        const bool loading = !searchValue || searchValue->isLoading();
        std::optional<OnlineFailure> failure;
        if (searchValue && searchValue->hasError() && !searchValue->isLoading())
            failure = OnlineFailure::of(searchValue->error());
        const std::vector<api::OnlineTrack>* list = shownList();
        // A canceled search is not reported as a problem; it falls through to the list, or to
        // "loading" when there is none.
        if (failure && failure->kind() != OnlineFailureKind::canceled) {
            phase = QStringLiteral("problem");
            setProblem(failure->kind());
        } else if (!list) {
            phase = QStringLiteral("loading");
        } else if (list->empty()) {
            phase = QStringLiteral("empty");
            problem_ = QVariantMap{{QStringLiteral("title"), filled(Text::onlineNoResult, "query", query)}};
        } else {
            phase = QStringLiteral("results");
            // Static, because the reference below must stay bound to a living map while the copies
            // are unknown.
            static const std::map<QString, api::LibraryItem> none;
            const auto& copies = knownCopies ? *knownCopies : none;
            for (const api::OnlineTrack& tr : *list) tiles_.push_back(tileMaker_.tile(tr, copies));
            loadingMore_ = loading;
            // More is offered only when the list fills the limit: 20 hits at limit 20 show it, 17
            // do not, and at limit 30 it is never shown.
            moreShown_ = !loading && static_cast<int>(list->size()) >= limit_ && limit_ < 30;
            // Preparation runs once per query, after both the search's own value and the library
            // copies are known. The query is noted first, so a rebuild caused by the call does not
            // start it again.
            if (prefetched_ != query && searchValue && searchValue->value() && knownCopies) {
                prefetched_ = query;
                prepareOnline(*container_, *list, *knownCopies);
            }
        }
    } else {
        phase = QStringLiteral("discover");
    }
    sections_.clear();
    for (const auto& s : sectionState_) {
        // A failed section or one known to be empty is left out, while one without tracks yet
        // stays and is marked as loading.
        if (s->failed || (s->tracks && s->tracks->empty())) continue;
        QVariantList cards;
        if (s->tracks)
            for (const api::OnlineTrack& tr : *s->tracks) cards.push_back(tileMaker_.tile(tr, s->copies));
        sections_.push_back(QVariantMap{{QStringLiteral("title"), s->title},
                                        {QStringLiteral("query"), s->query},
                                        {QStringLiteral("seeAll"), t(Text::onlineSeeAll) + QLatin1Char(' ') + s->title},
                                        {QStringLiteral("loading"), !s->tracks.has_value()},
                                        {QStringLiteral("cards"), cards}});
    }
    phase_ = phase;
    emit changed();
    // Emitted after changed(), and again on each rebuild in this phase, so handlers find the new
    // tiles in place.
    if (phase_ == QLatin1String("results")) emit tilesShown();
}

// ---------------------------------------------------------------------------------------------
// Actions

void OnlineScreenModel::type(const QString& text) {
    pendingText_ = text;
    debounce_.start();
}

void OnlineScreenModel::submit(const QString& text) {
    // Without the stop, text still waiting from type() would be applied after the submitted one
    // and replace it.
    debounce_.stop();
    apply(text);
    if (container_) logged(container_->notifier(recentOnlineProvider).add(text), "online: recent search");
}

void OnlineScreenModel::pick(const QString& query) { submit(query); }

void OnlineScreenModel::apply(const QString& text) {
    if (!container_) return;
    const QString trimmed = text.trimmed();
    // Text that differs only in outer spaces leaves the route alone.
    if (trimmed == query_.trimmed()) return;
    try {
        container_->read(router::routerProvider)->replace(onlineUri(trimmed));
    } catch (...) {
        qCWarning(kvOnline) << "online: route:" << state::error_text(std::current_exception());
    }
}

// Typing alone does not enter the recent list; playing a result does, as does submit().
void OnlineScreenModel::recordQuery() {
    if (container_ && !query_.trimmed().isEmpty())
        logged(container_->notifier(recentOnlineProvider).add(query_), "online: recent search");
}

void OnlineScreenModel::play(int index) {
    const std::vector<api::OnlineTrack>* list = shownList();
    if (!container_ || !list || index < 0 || index >= static_cast<int>(list->size())) return;
    recordQuery();
    logged(playOnline(*container_, *list, index, results_.copies().value_or(std::map<QString, api::LibraryItem>{}),
                      t(Text::onlineUnknownArtist)),
           "online: play");
}

void OnlineScreenModel::playCard(int section, int index) {
    if (!container_ || section < 0 || section >= static_cast<int>(sectionState_.size())) return;
    const Section& s = *sectionState_[size_t(section)];
    if (!s.tracks || index < 0 || index >= static_cast<int>(s.tracks->size())) return;
    logged(playOnline(*container_, *s.tracks, index, s.copies, t(Text::onlineUnknownArtist)), "online: play");
}

void OnlineScreenModel::playClip(int index) {
    const std::vector<api::OnlineTrack>* list = shownList();
    // The list can be renewed before rebuild() refreshes the tiles, so the index is checked
    // against both.
    if (!container_ || !list || index < 0 || index >= tiles_.size() || index >= static_cast<int>(list->size())) return;
    playResultClip(*container_, tiles_[index].toMap(), (*list)[size_t(index)]);
}

// Three known ids have translated names; an offer with another id shows its own label.
QString offerText(const api::OnlineOffer& o) {
    if (o.id == "original") return t(Text::onlineOriginal);
    if (o.id == "mp3-320") return t(Text::onlineMp3High);
    if (o.id == "mp3-128") return t(Text::onlineMp3Low);
    return q(o.label);
}

void OnlineScreenModel::obtain(int index) {
    const std::vector<api::OnlineTrack>* list = shownList();
    if (!container_ || !list || index < 0 || index >= static_cast<int>(list->size()) || index >= tiles_.size()) return;
    obtainResult(this, container_, tiles_[index].toMap(), (*list)[size_t(index)]);
}

void OnlineScreenModel::scheduleRebuild() {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change arriving during it can queue the next one.
        rebuildQueued_ = false;
        rebuild();
    });
}

void OnlineScreenModel::act(const QString& action) {
    if (!container_) return;
    try {
        if (action == QLatin1String("tools")) {
            container_->read(router::routerProvider)->go(QStringLiteral("/get"));
        } else if (action == QLatin1String("tracks")) {
            container_->read(router::routerProvider)->go(QStringLiteral("/listen/music/tracks"));
        } else if (action == QLatin1String("retry")) {
            // What is retried depends on the phase: the tool status when tools are absent,
            // otherwise the search, under the same limit and trimmed query that watchSearch()
            // uses.
            if (phase_ == QLatin1String("noTools")) {
                container_->invalidate(onlineStatusProvider);
            } else if (!query_.trimmed().isEmpty()) {
                container_->invalidate(onlineSearchProvider(SearchKey{limit_, query_.trimmed()}));
            }
        }
    } catch (...) {
        qCWarning(kvOnline) << "online: action:" << state::error_text(std::current_exception());
    }
}

// There is a single step, from 20 to 30, so a second call does nothing. The query is unchanged, so
// the last list is not forgotten.
void OnlineScreenModel::more() {
    if (limit_ >= 30) return;
    limit_ = 30;
    watchSearch();
    rebuild();
}

void OnlineScreenModel::removeRecent(const QString& query) {
    if (container_) logged(container_->notifier(recentOnlineProvider).remove(query), "online: recent search");
}

void OnlineScreenModel::clearRecent() {
    if (container_) logged(container_->notifier(recentOnlineProvider).clear(), "online: recent searches");
}

void OnlineScreenModel::back() {
    if (!container_) return;
    auto r = container_->read(router::routerProvider);
    // When there is no page to pop, the listen page is opened instead.
    if (!r->pop()) r->go(QStringLiteral("/listen"));
}

QVariantMap OnlineScreenModel::gridLayout(double width) const {
    const GridLayout g = grid_layout(width, phone());
    return QVariantMap{{QStringLiteral("columns"), g.columns},
                       {QStringLiteral("cards"), g.cards},
                       {QStringLiteral("cardWidth"), g.cardWidth}};
}

}  // namespace kestova::online
