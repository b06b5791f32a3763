/*
 * Runs the guided tour: a sequence of steps, each with an optional page to open and an optional
 * spot to highlight. TourController owns the current step, opens its route and stores a flag when
 * the tour ends. TourHostModel passes QML commands to the controller and hears of the new step
 * through a watch on its provider. Markers attached to items enter themselves in a registry shared
 * by the process, which TourOverlayModel looks up after a frame is shown to place the hole.
 * TourSpotPainter then draws the scrim around that hole.
 */
#include "kestova/shell/tour.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <array>
#include <exception>
#include <map>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvTour, "kestova.tour")

namespace kestova::shell {

namespace {

// finish() writes true under this key and startIfNew() reads it.
const QString kDoneKey = QStringLiteral("tourDone");

// Runs f and turns an exception into a warning. It covers only what f throws directly; a coroutine
// started inside f must catch its own errors.
template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(kvTour, "%s failed: %s", what, e.what());
    } catch (...) {
        qCWarning(kvTour, "%s failed", what);
    }
}

struct SpotName {
    TourSpot spot;
    const char* name;
};
// One table serves both directions of the lookup, so a new spot needs a single row here.
constexpr std::array<SpotName, 7> kSpotNames{{{TourSpot::space, "space"},
                                              {TourSpot::getLink, "getLink"},
                                              {TourSpot::tools, "tools"},
                                              {TourSpot::library, "library"},
                                              {TourSpot::search, "search"},
                                              {TourSpot::playbar, "playbar"},
                                              {TourSpot::settings, "settings"}}};

// Spot -> the attached marker that holds it now, and that marker's item.
struct Registration {
    // Serves as an identity to compare with and is never dereferenced. It stops a marker from
    // removing an entry that another marker has since taken over.
    const TourTargetAttached* key = nullptr;
    // Becomes null when the item is destroyed, so readers must test it.
    QPointer<QQuickItem> item;
};
std::map<TourSpot, Registration>& registry() {
    // Created on first use, so it does not depend on the order in which static objects are
    // initialized.
    static std::map<TourSpot, Registration> r;
    return r;
}

}  // namespace

// The match is exact and case-sensitive; an empty or unknown name gives nullopt, which callers
// treat as no spot.
std::optional<TourSpot> tour_spot_from_name(const QString& name) {
    for (const SpotName& s : kSpotNames)
        if (name == QLatin1String(s.name)) return s.spot;
    return std::nullopt;
}

QString tour_spot_name(TourSpot spot) {
    for (const SpotName& s : kSpotNames)
        if (s.spot == spot) return QString::fromLatin1(s.name);
    return QString();
}

// Any index is accepted: -1 gives the first step and 100 the last. The first step has neither
// route nor spot, so it stays on the current page with a centred card.
const TourStep& tour_step(int index) {
    static const std::array<TourStep, kTourStepCount> steps{{
        {QString(), std::nullopt},
        {QStringLiteral("/get"), TourSpot::space},
        {QStringLiteral("/get"), TourSpot::getLink},
        {QStringLiteral("/get"), TourSpot::tools},
        {QStringLiteral("/listen"), TourSpot::library},
        {QStringLiteral("/listen"), TourSpot::search},
        {QStringLiteral("/listen"), TourSpot::playbar},
        {QStringLiteral("/listen"), TourSpot::settings},
    }};
    return steps[static_cast<size_t>(std::clamp(index, 0, kTourStepCount - 1))];
}

// Grows the spot on all four sides, so the hole is wider and taller by twice kTourHoleGrowth. No
// spot means no hole.
std::optional<QRectF> tour_hole(const std::optional<QRectF>& spot) {
    if (!spot) return std::nullopt;
    return spot->adjusted(-kTourHoleGrowth, -kTourHoleGrowth, kTourHoleGrowth, kTourHoleGrowth);
}

// Tries the right of the hole, then below it with the right edges aligned, then above it. Without
// a hole the card is centred.
QPointF tour_card_origin(const std::optional<QRectF>& hole, double width, double height) {
    double left = 0;
    double top = 0;
    if (!hole) {
        left = (width - kTourCardWidth) / 2;
        top = (height - kTourCardHeight) / 2;
    } else {
        left = hole->right() + 16;
        top = hole->top();
        // If the card were 300 wide and the margin 12, in a window 1000 wide a hole ending at 600
        // would put the card at 616, since 916 is below 988. A hole ending at 700 would need 1016,
        // so the card would go below, at left 400.
        if (!(left + kTourCardWidth < width - kTourMargin)) {
            left = hole->right() - kTourCardWidth;
            top = hole->bottom() + kTourMargin;
            // Too low for the window, so the card goes above the hole; the bounds below still
            // apply to that result.
            if (top + kTourCardHeight >= height - kTourMargin) top = hole->top() - kTourMargin - kTourCardHeight;
        }
    }
    // max before min: in a window too small for both bounds the top-left margin wins.
    left = std::max(kTourMargin, std::min(left, width - kTourCardWidth - kTourMargin));
    top = std::max(kTourMargin, std::min(top, height - kTourCardHeight - kTourMargin));
    return {left, top};
}

// ---------------------------------------------------------------------------------------------

const state::Provider<TourStore> tourStoreProvider = state::Provider<TourStore>([](state::Ref ref) {
    const app::PrefsStores stores = app::PrefsStores::core(ref.watch(app::databasePathProvider));
    return TourStore{stores.settingsRead, stores.settingsWrite};
}).named("tourStore");

TourState TourController::build(state::Ref ref) {
    // Kept because the other methods need it to reach the store, the router and the shell flag.
    ref_ = ref;
    return TourState{};
}

// Starts the tour only in the desktop shell and only if the stored flag is not true. A missing or
// non-boolean value counts as a new user, while a failed read leaves the tour closed.
QCoro::Task<void> TourController::startIfNew() {
    try {
        if (!ref_) co_return;
        // A copy in the coroutine frame, so it can still be asked after the wait whether the
        // controller is in use.
        const state::Ref ref = *ref_;
        if (!ref.read(router::desktopShellProvider)) co_return;
        const TourStore store = ref.read(tourStoreProvider);
        const QJsonValue done = co_await store.read(kDoneKey);
        // The read suspends, and the controller may have been disposed meanwhile; start() must not
        // touch it then.
        if (!ref.mounted()) co_return;
        if (done.isBool() && done.toBool()) co_return;
        start();
    } catch (...) {
        qCWarning(kvTour) << "the tour flag was not read; the tour does not start:"
                          << state::error_text(std::current_exception());
    }
}

// Also restarts a running tour from its first step. The state is set before go(), which takes the
// route from it.
void TourController::start() {
    setState(TourState{0});
    go();
}

void TourController::next() {
    const std::optional<int> step = state().step;
    if (!step) return;
    // Moving on from the last step ends the tour and stores the flag, just as calling finish()
    // does.
    if (*step >= kTourStepCount - 1) {
        finish();
        return;
    }
    setState(TourState{*step + 1});
    go();
}

// Does nothing on the first step or while the tour is closed.
void TourController::back() {
    const std::optional<int> step = state().step;
    if (!step || *step <= 0) return;
    setState(TourState{*step - 1});
    go();
}

void TourController::finish() {
    // The tour closes before the write begins, so a slow or failing store cannot keep it on
    // screen.
    setState(TourState{});
    if (!ref_) return;
    guarded("writing the tour flag", [this] {
        const TourStore store = ref_->read(tourStoreProvider);
        // The store is a parameter and not a capture: captures live in the lambda object, which is
        // gone once the coroutine suspends, while parameters are kept in its frame. The task runs
        // on though its result is dropped.
        [](TourStore s) -> QCoro::Task<void> {
            try {
                const QJsonValue done(true);
                co_await s.write(kDoneKey, done);
            } catch (...) {
                // Nobody awaits this task, so an error that left the body would be lost without a
                // log line.
                qCWarning(kvTour) << "the tour flag was not written:" << state::error_text(std::current_exception());
            }
        }(store);
    });
}

void TourController::go() {
    const std::optional<int> step = state().step;
    if (!step || !ref_) return;
    const QString route = tour_step(*step).route;
    if (route.isEmpty()) return;
    guarded("tour navigation", [&] {
        if (auto r = ref_->read(router::routerProvider)) r->go(route);
    });
}

const state::NotifierProvider<TourController> tourProvider = state::NotifierProvider<TourController>().named("tour");

// ---------------------------------------------------------------------------------------------

TourTargetAttached::TourTargetAttached(QObject* parent) : QObject(parent) {}

// Removes the entry only if this marker still holds it; a later marker for the same spot stays
// registered.
TourTargetAttached::~TourTargetAttached() {
    if (const auto spot = tour_spot_from_name(spot_)) {
        auto it = registry().find(*spot);
        if (it != registry().end() && it->second.key == this) registry().erase(it);
    }
}

void TourTargetAttached::setSpot(const QString& spot) {
    if (spot == spot_) return;
    // The old name is needed to find the entry to remove once spot_ has changed.
    const QString old = spot_;
    spot_ = spot;
    reregister(old);
    emit changed();
}

// An inactive marker keeps its spot name but gives up its registry entry.
void TourTargetAttached::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    reregister(spot_);
    emit changed();
}

// Clears this marker's old entry, then claims the current spot if the marker is active. The last
// marker to register for a spot replaces the one before it.
void TourTargetAttached::reregister(const QString& oldSpot) {
    if (const auto old = tour_spot_from_name(oldSpot)) {
        auto it = registry().find(*old);
        if (it != registry().end() && it->second.key == this) registry().erase(it);
    }
    const auto now = tour_spot_from_name(spot_);
    if (!now || !active_) return;
    auto* item = qobject_cast<QQuickItem*>(parent());
    if (!item) {
        qCWarning(kvTour, "a tour target is attached to something that is not an item");
        return;
    }
    registry()[*now] = Registration{this, item};
}

// Gives the item's rectangle in scene coordinates, or nullopt if it cannot be highlighted: not
// registered, destroyed, without a window, hidden or of zero size.
std::optional<QRectF> TourTarget::rectOf(TourSpot spot) {
    auto it = registry().find(spot);
    if (it == registry().end()) return std::nullopt;
    QQuickItem* item = it->second.item;
    if (!item || !item->window() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return std::nullopt;
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    return QRectF(topLeft, QSizeF(item->width(), item->height()));
}

// Unlike rectOf(), this also returns an item that is hidden or has no size.
QObject* TourTarget::registered(TourSpot spot) {
    auto it = registry().find(spot);
    return it == registry().end() ? nullptr : it->second.item.data();
}

// ---------------------------------------------------------------------------------------------

TourHostModel::TourHostModel(QObject* parent) : QObject(parent) {}

// Looked up on each call. Null if this object has no QML engine or the engine has no container;
// the commands below then do nothing.
state::Container* TourHostModel::container() const {
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void TourHostModel::componentComplete() {
    guarded("tour host", [this] {
        state::Container* c = container();
        if (!c) {
            qCWarning(kvTour, "tour host: no state container; the tour stays hidden");
            return;
        }
        watch_ = c->watch(tourProvider, [this](const TourState& s) {
            // QML sees a plain int, with -1 for a closed tour.
            const int next = s.step.value_or(-1);
            if (next == step_) return;
            step_ = next;
            emit stepChanged();
        }, true);
    });
}

// The commands do not set step_ themselves; the watch from componentComplete() updates it when the
// controller's state changes.
void TourHostModel::start() {
    guarded("tour start", [this] {
        if (state::Container* c = container()) c->notifier(tourProvider).start();
    });
}

void TourHostModel::next() {
    guarded("tour next", [this] {
        if (state::Container* c = container()) c->notifier(tourProvider).next();
    });
}

void TourHostModel::back() {
    guarded("tour back", [this] {
        if (state::Container* c = container()) c->notifier(tourProvider).back();
    });
}

void TourHostModel::finish() {
    guarded("tour finish", [this] {
        if (state::Container* c = container()) c->notifier(tourProvider).finish();
    });
}

// ---------------------------------------------------------------------------------------------

TourOverlayModel::TourOverlayModel(QObject* parent) : QObject(parent) {}

void TourOverlayModel::setStep(int step) {
    if (step == step_) return;
    step_ = step;
    // Each step gets its full number of measurements. If one is already scheduled, it will use the
    // new step when it runs.
    count_ = 0;
    emit inputsChanged();
    schedule();
}

void TourOverlayModel::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    window_ = window;
    emit inputsChanged();
    if (scheduled_) {
        // The pending measurement waits for a frame of the old window. With the flag still set,
        // schedule() would return at once and nothing would wait on the new one.
        scheduled_ = false;
        schedule();
    }
}

void TourOverlayModel::setWidth(double w) {
    if (w == width_) return;
    width_ = w;
    // The hole is unchanged, but holeChanged also makes whatever depends on both hole and size
    // update.
    emit inputsChanged();
    emit holeChanged();
}

void TourOverlayModel::setHeight(double h) {
    if (h == height_) return;
    height_ = h;
    emit inputsChanged();
    emit holeChanged();
}

// Arranges one measurement after the next frame, when layout has settled for that frame. Only one
// can be pending, and none is made while the tour is closed.
void TourOverlayModel::schedule() {
    if (step_ < 0 || scheduled_) return;
    scheduled_ = true;
    QObject::disconnect(frame_);
    if (window_) {
        // frameSwapped may come from the render thread: the measurement runs queued on this one.
        frame_ = connect(window_, &QQuickWindow::frameSwapped, this, [this] {
            QObject::disconnect(frame_);
            measure();
        }, Qt::QueuedConnection);
        // An idle window draws no frames, so without this request the signal might not come.
        window_->update();
    } else {
        // With no window there is no frame to wait for, so the next turn of the event loop has to
        // do.
        QTimer::singleShot(0, this, [this] { measure(); });
    }
}

void TourOverlayModel::measure() {
    // A zero timer and a frame can both be pending after the window is set; the one that finds the
    // flag cleared does nothing.
    if (!scheduled_) return;
    scheduled_ = false;
    if (step_ < 0 || step_ >= kTourStepCount) return;
    guarded("measuring the tour spot", [this] {
        const std::optional<TourSpot> spot = tour_step(step_).spot;
        const std::optional<QRectF> next = spot ? tour_hole(TourTarget::rectOf(*spot)) : std::nullopt;
        if (next != hole_) {
            hole_ = next;
            emit holeChanged();
        }
        emit measured();
        if (!spot) return;
        // The page may still be loading or moving after the first frame, so a spot is measured
        // again. If kMoreMeasurements were 3, counts 0, 1 and 2 would schedule another, making
        // four in total.
        const int before = count_++;
        if (before < kMoreMeasurements) schedule();
    });
}

// ---------------------------------------------------------------------------------------------

TourSpotPainter::TourSpotPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Setters only emit changed() on a real change, and this one connection turns that into a
    // repaint.
    connect(this, &TourSpotPainter::changed, this, [this] { update(); });
}

void TourSpotPainter::setHasHole(bool on) {
    if (on == hasHole_) return;
    hasHole_ = on;
    emit changed();
}

void TourSpotPainter::setHole(const QRectF& r) {
    if (r == hole_) return;
    hole_ = r;
    emit changed();
}

void TourSpotPainter::setScrim(const QColor& c) {
    if (c == scrim_) return;
    scrim_ = c;
    emit changed();
}

void TourSpotPainter::setRing(const QColor& c) {
    if (c == ring_) return;
    ring_ = c;
    emit changed();
}

void TourSpotPainter::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath scrim;
    scrim.addRect(QRectF(0, 0, width(), height()));
    if (!hasHole_) {
        p->fillPath(scrim, scrim_);
        return;
    }
    QPainterPath hole;
    hole.addRoundedRect(hole_, kTourHoleRadius, kTourHoleRadius);
    // The hole is cut out of the path, so nothing is painted there and the item below shows
    // through.
    p->fillPath(scrim.subtracted(hole), scrim_);
    // The pen is centred on the edge, so the ring reaches one unit into the hole and one onto the
    // scrim, which must be painted first.
    p->setPen(QPen(ring_, 2));
    p->setBrush(Qt::NoBrush);
    p->drawPath(hole);
}

}  // namespace kestova::shell
