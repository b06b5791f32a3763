/*
 * Backs the phone layout's library screens in QML: it publishes the layout flag, the grid choice
 * and the library counts, and answers questions about track and group rows. start() runs when the
 * component is complete and again when a started object gets another container; it reads the flag
 * and sets up watches whose callbacks update the members and emit signals. setGrid() writes only
 * to the provider, and the new value comes back through the watch. The row helpers take a plain
 * QObject, cast it to the model they need and fall back to a neutral result when it is something
 * else.
 */
#include "kestova/library/phone_library_models.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <random>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/groups_models.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/library/phone_library.hpp"
#include "kestova/library/tracks_model.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvPhoneViews, "kestova.library.phoneviews")

namespace kestova::library {
namespace {

// Logs what f throws and lets the caller go on with its default result. It covers only what f
// throws directly: a failed QCoro task keeps its exception until it is awaited, so setGrid() and
// shuffle() await theirs in a small wrapper.
template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(kvPhoneViews) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(kvPhoneViews) << what << "failed";
    }
}

}  // namespace

PhoneLibrary::PhoneLibrary(QObject* parent) : QObject(parent) {}
PhoneLibrary::~PhoneLibrary() = default;

// A container set explicitly wins over the one attached to the QML engine. An object without an
// engine gets null, so callers have to check.
state::Container* PhoneLibrary::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void PhoneLibrary::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    if (started_) {
        // start() returns early while started_ is set, so it is cleared for the restart. Before
        // the first start the container is only stored.
        started_ = false;
        start();
    }
    emit containerChanged();
}

void PhoneLibrary::componentComplete() { start(); }

void PhoneLibrary::start() {
    state::Container* c = effective();
    if (!c || started_) return;
    started_ = true;
    // Drops the subscriptions to the previous container; otherwise a restart would leave two
    // callbacks feeding the same members.
    watches_.clear();
    // Each block has its own guard, so a provider that throws does not keep the later watches from
    // being set up. The flag is read once per start, not watched.
    guarded("phone flag", [&] {
        phone_ = !c->read(router::desktopShellProvider);
        emit containerChanged();
    });
    guarded("tracks grid", [&] {
        watches_.push_back(c->watch(
            phoneTracksGridProvider,
            [this](const std::optional<bool>& grid) {
                // No stored choice counts as false, and a value equal to the current one emits
                // nothing.
                const bool now = grid.value_or(false);
                if (now == grid_) return;
                grid_ = now;
                emit gridChanged();
            },
            true));
    });
    if (!watchCounts_) return;
    guarded("library counts", [&] {
        watches_.push_back(c->watch(
            libraryCountsProvider,
            [this](const state::AsyncValue<std::optional<LibraryCounts>>& v) {
                const std::optional<LibraryCounts>* counts = v.value();
                // Loading, an empty answer and an error all clear hasCounts_, even if the error
                // still carries an older value. counts_ keeps its last numbers then, so they count
                // only while hasCounts_ is true.
                const bool has = counts && counts->has_value() && !v.hasError();
                hasCounts_ = has;
                if (has) {
                    counts_[0] = static_cast<double>((*counts)->tracks);
                    counts_[1] = static_cast<double>((*counts)->albums);
                    counts_[2] = static_cast<double>((*counts)->artists);
                }
                emit countsChanged();
            },
            true));
    });
}

void PhoneLibrary::setGrid(bool grid) {
    guarded("set tracks grid", [&] {
        state::Container* c = effective();
        if (!c) return;
        // The task is a parameter because parameters live in the coroutine frame; a capture would
        // die with this temporary lambda while the coroutine is still suspended.
        [](QCoro::Task<void> set) -> QCoro::Task<void> {
            try {
                co_await set;
            } catch (const std::exception& e) {
                qCWarning(kvPhoneViews) << "set tracks grid failed:" << e.what();
            }
        }(c->notifier(phoneTracksGridProvider).set(grid));
    });
}

void PhoneLibrary::go(const QString& location) {
    guarded("go", [&] {
        if (state::Container* c = effective()) c->read(router::routerProvider)->replace(location);
    });
}

void PhoneLibrary::push(const QString& location) {
    guarded("push", [&] {
        if (state::Container* c = effective()) c->read(router::routerProvider)->push(location);
    });
}

void PhoneLibrary::back(const QString& fallback) {
    guarded("back", [&] {
        state::Container* c = effective();
        if (!c) return;
        std::shared_ptr<router::Router> r = c->read(router::routerProvider);
        // A screen opened without history has nothing to pop, so the fallback location is opened
        // instead.
        if (r->canPop()) r->pop();
        else r->go(fallback);
    });
}

double PhoneLibrary::tileWidth(double width) const { return phone_tile_width(width); }
double PhoneLibrary::heroHeight(double windowWidth) const { return phone_hero_height(windowWidth); }

bool PhoneLibrary::ascending(const QString& sort, bool reverse) const {
    const std::optional<TrackSort> s = track_sort_of(sort);
    return sort_ascending(s.value_or(TrackSort::title), reverse);
}

QVariantMap PhoneLibrary::itemAt(QObject* tracks, int row) const {
    QVariantMap out;
    guarded("track item", [&] {
        auto* model = qobject_cast<TracksModel*>(tracks);
        const api::LibraryItem* item = model ? model->itemAt(row) : nullptr;
        if (item) out = ui::to_qml(*item).toMap();
    });
    return out;
}

QString PhoneLibrary::metaLine(bool album, int year, const QString& details) const {
    // A year of 0 or less is passed on as no year, which fits the 0 that groupYear() returns for
    // an unknown one.
    return phone_meta_line(album, year > 0 ? std::optional<int32_t>(year) : std::nullopt, details);
}

int PhoneLibrary::seedOf(const QString& name) const { return group_seed(name); }
QString PhoneLibrary::coverUrl(const QString& path) const { return cover_url(path); }

QVariantList PhoneLibrary::groupRows(QObject* page) const {
    QVariantList out;
    guarded("group rows", [&] {
        auto* model = qobject_cast<GroupPageModel*>(page);
        if (!model) return;
        const auto& items = model->items();
        const auto text = [](const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); };
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const api::LibraryItem& item = items[static_cast<std::size_t>(i)];
            // "index" is the position that groupItem() takes. The id travels as a double, which is
            // exact up to 2^53.
            out.push_back(QVariantMap{
                {QStringLiteral("id"), static_cast<double>(item.id)},
                {QStringLiteral("index"), i},
                {QStringLiteral("title"), QString::fromStdString(item.title)},
                {QStringLiteral("artist"), text(item.artist)},
                {QStringLiteral("format"), text(item.quality)},
                {QStringLiteral("missing"), item.missing},
                {QStringLiteral("cover"), text(item.thumbnail)},
                {QStringLiteral("number"), QString::number(phone_track_number(item, i))},
                {QStringLiteral("duration"), item.duration ? formatClock(duration_ms(*item.duration)) : QString()}});
        }
    });
    return out;
}

int PhoneLibrary::groupYear(QObject* page) const {
    auto* model = qobject_cast<GroupPageModel*>(page);
    if (!model || !model->page().group || !model->page().group->year) return 0;
    return *model->page().group->year;
}

QVariantMap PhoneLibrary::groupItem(QObject* page, int index) const {
    QVariantMap out;
    guarded("group item", [&] {
        auto* model = qobject_cast<GroupPageModel*>(page);
        // The page may have changed since QML took its rows, so the index is checked against the
        // current items.
        if (!model || index < 0 || index >= static_cast<int>(model->items().size())) return;
        out = ui::to_qml(model->items()[static_cast<std::size_t>(index)]).toMap();
    });
    return out;
}

int PhoneLibrary::rowOfId(QObject* tracks, double id) const {
    auto* model = qobject_cast<TracksModel*>(tracks);
    const std::optional<int> row = model ? model->rowOf(static_cast<int64_t>(id)) : std::nullopt;
    return row.value_or(-1);
}

void PhoneLibrary::shuffle(QObject* tracks) {
    [](QCoro::Task<void> run) -> QCoro::Task<void> {
        try {
            co_await run;
        } catch (const std::exception& e) {
            qCWarning(kvPhoneViews) << "shuffle failed:" << e.what();
        } catch (...) {
            qCWarning(kvPhoneViews) << "shuffle failed";
        }
    }(runShuffle(QPointer<QObject>(tracks)));
}

QCoro::Task<void> PhoneLibrary::runShuffle(QPointer<QObject> tracks) {
    QPointer<PhoneLibrary> self(this);
    QPointer<state::Container> c(effective());
    if (!c || !qobject_cast<TracksModel*>(tracks.data())) co_return;
    // toggleShuffle() flips the mode, so it is called only when shuffle is off; otherwise it would
    // switch it off.
    if (!c->read(playback::queueProvider).shuffle) co_await c->notifier(playback::queueProvider).toggleShuffle();
    auto* model = qobject_cast<TracksModel*>(tracks.data());
    // The wait above may outlive this object, the container or the model, so all three are checked
    // again.
    if (!self || !c || !model) co_return;
    std::vector<int> loaded;
    // total() can include rows whose item is not loaded; only rows with an item are candidates.
    for (int row = 0; row < model->total(); ++row)
        if (model->itemAt(row)) loaded.push_back(row);
    if (loaded.empty()) co_return;
    static std::mt19937 random{std::random_device{}()};
    // Both bounds are inclusive: with 3 loaded rows the pick is 0 to 2. An empty list would wrap
    // size() - 1 around, hence the return above.
    std::uniform_int_distribution<std::size_t> pick(0, loaded.size() - 1);
    model->play(loaded[pick(random)]);
}

}  // namespace kestova::library
