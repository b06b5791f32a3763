#include "kestova/playback/phone_player.hpp"

#include <QtCore/QDebug>
#include <QtCore/QEasingCurve>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <exception>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/playback/equalizer.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/vinyl.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/mobile_shell.hpp"

namespace kestova::playback {

bool phone_closes(double drag, double height, double velocity) {
    return drag > 0.3 * height || velocity > 800.0;
}

double phone_spring_offset(double from, double velocity, double seconds) {
    // Under-damped oscillator resting at 0: x'' = −(k x + c x') / m, x(0) = from, x'(0) = velocity.
    const double w0 = std::sqrt(PhoneSpring::stiffness / PhoneSpring::mass);
    const double zeta = PhoneSpring::damping / (2.0 * std::sqrt(PhoneSpring::stiffness * PhoneSpring::mass));
    const double wd = w0 * std::sqrt(std::max(0.0, 1.0 - zeta * zeta));
    const double decay = std::exp(-zeta * w0 * seconds);
    return decay * (from * std::cos(wd * seconds) + (velocity + zeta * w0 * from) / wd * std::sin(wd * seconds));
}

PhoneFlightSetup phone_flight_setup(PhoneFlightKind kind, bool reduced, const QRectF& cover, const QRectF& art,
                                    const QRectF& miniCover, const QRectF& title, const QRectF& miniTitle,
                                    const QRectF& miniBar) {
    PhoneFlightSetup s;
    s.kind = kind;
    if (reduced) return s;
    if (kind == PhoneFlightKind::cover) {
        s.coverFrom = cover;
    } else if (art.isValid()) {
        const double side = art.height();
        const QRectF square(art.center().x() - side / 2, art.top(), side, side);
        s.coverFrom = kind == PhoneFlightKind::record ? record_in(square) : square;
    }
    s.coverTo = miniCover;
    if (!s.flies()) return PhoneFlightSetup{kind, {}, {}, {}, {}, {}};
    s.titleFrom = title;
    s.titleTo = miniTitle;
    s.miniBar = miniBar;
    return s;
}

namespace {
double lerp(double a, double b, double f) { return a + (b - a) * f; }
QRectF lerp(const QRectF& a, const QRectF& b, double f) {
    return QRectF(lerp(a.x(), b.x(), f), lerp(a.y(), b.y(), f), lerp(a.width(), b.width(), f), lerp(a.height(), b.height(), f));
}
double ease_out_cubic(double t) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(t);
}
}  // namespace

PhoneFlightFrame phone_flight_frame(const PhoneFlightSetup& setup, double drag, double width, double height) {
    PhoneFlightFrame f;
    const double d = std::clamp(drag, 0.0, std::max(0.0, height));
    f.t = height > 0 ? std::clamp(d / height, 0.0, 1.0) : 0.0;
    f.flying = setup.flies() && f.t > 0;
    f.done = f.t >= 1;
    f.miniHidden = f.flying && !f.done;
    f.pageRadius = 120 * f.t;
    f.scaleAboutCentre = f.flying;
    f.pageScale = f.flying ? 1 - 0.04 * f.t : 1 - 0.06 * f.t;
    f.pageShift = f.flying ? 0.15 * d : d;
    f.pageOpacity = f.flying ? std::clamp(1 - f.t / 0.3, 0.0, 1.0) : 1.0;
    if (!f.flying) return f;
    f.eased = ease_out_cubic(f.t);
    const double e = f.eased;
    f.dockShown = setup.miniBar.isValid();
    if (f.dockShown) {
        f.dock = lerp(QRectF(0, 0, width, height), setup.miniBar, e);
        f.dockRadius = 28 * e;
    }
    f.artShown = !f.done;
    f.art = lerp(setup.coverFrom, setup.coverTo, e);
    f.artRadius = 32 - 18 * e;
    f.artOpacity = setup.kind == PhoneFlightKind::lyrics ? std::clamp(f.t / 0.2, 0.0, 1.0) : 1.0;
    f.titleShown = !f.done && setup.titleFrom.isValid() && setup.titleTo.isValid();
    if (f.titleShown) {
        f.titleX = lerp(setup.titleFrom.x(), setup.titleTo.x(), e);
        f.titleY = lerp(setup.titleFrom.y(), setup.titleTo.y(), e);
        f.titleWidth = lerp(setup.titleFrom.width(), setup.titleTo.width(), e);
    }
    return f;
}

PhoneSwipe phone_swipe(double dx, double width, double velocity) {
    const double w = width == 0 ? 1.0 : width;
    if (dx < -0.25 * w || velocity < -600.0) return PhoneSwipe::next;
    if (dx > 0.25 * w || velocity > 600.0) return PhoneSwipe::previous;
    return PhoneSwipe::none;
}

double phone_art_size(double width, double height) { return std::max(120.0, std::min(width, height - 404.0)); }

microseconds phone_seek_target(microseconds position, double seconds, microseconds duration) {
    microseconds target = position + microseconds(std::llround(seconds * 1e6));
    if (target < microseconds(0)) target = microseconds(0);
    if (duration > microseconds(0) && duration < target) target = duration;
    return target;
}

QString phone_group_location(const QString& path, const QString& name) {
    return path + QStringLiteral("?name=") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

std::vector<QStringList> phone_more_groups(const QueueEntry& e) {
    const bool library = e.libraryId.has_value();
    std::vector<QStringList> groups(6);
    if (e.onlineVideoId) {
        if (!e.isVideo) groups[0] << QStringLiteral("watch");
        groups[0] << QStringLiteral("get");
    }
    if (library) {
        groups[1] << QStringLiteral("favorite");
        if (!e.isVideo && !e.focusKey) groups[1] << QStringLiteral("radio");
    }
    groups[2] << QStringLiteral("sleep") << QStringLiteral("alarm") << QStringLiteral("equalizer") << QStringLiteral("speed");
    groups[3] << QStringLiteral("back") << QStringLiteral("forward");
    groups[4] << QStringLiteral("display");
    if (library && e.album) groups[4] << QStringLiteral("album");
    if (library && e.artist) groups[4] << QStringLiteral("artist");
    if (library) groups[5] << QStringLiteral("info") << QStringLiteral("share");
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const QStringList& g) { return g.isEmpty(); }),
                 groups.end());
    return groups;
}

QVariantList PhonePlayerRules::speeds() const {
    QVariantList out;
    for (double s : kPhoneSpeeds) out << s;
    return out;
}

namespace {
const char* flight_kind_name(PhoneFlightKind k) {
    switch (k) {
        case PhoneFlightKind::cover: return "cover";
        case PhoneFlightKind::lyrics: return "lyrics";
        case PhoneFlightKind::record: return "record";
    }
    return "cover";
}
PhoneFlightKind flight_kind_of(const QString& name) {
    if (name == QLatin1String("lyrics")) return PhoneFlightKind::lyrics;
    if (name == QLatin1String("record")) return PhoneFlightKind::record;
    return PhoneFlightKind::cover;
}
}  // namespace

QVariantMap PhonePlayerRules::flightSetup(const QString& kind, bool reduced, const QRectF& cover, const QRectF& art,
                                          const QRectF& miniCover, const QRectF& title, const QRectF& miniTitle,
                                          const QRectF& miniBar) const {
    const PhoneFlightSetup s = phone_flight_setup(flight_kind_of(kind), reduced, cover, art, miniCover, title, miniTitle, miniBar);
    return QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(flight_kind_name(s.kind))},
                       {QStringLiteral("coverFrom"), s.coverFrom},
                       {QStringLiteral("coverTo"), s.coverTo},
                       {QStringLiteral("titleFrom"), s.titleFrom},
                       {QStringLiteral("titleTo"), s.titleTo},
                       {QStringLiteral("miniBar"), s.miniBar},
                       {QStringLiteral("flies"), s.flies()}};
}

QVariantMap PhonePlayerRules::flightFrame(const QVariantMap& m, double drag, double width, double height) const {
    PhoneFlightSetup s;
    s.kind = flight_kind_of(m.value(QStringLiteral("kind")).toString());
    s.coverFrom = m.value(QStringLiteral("coverFrom")).toRectF();
    s.coverTo = m.value(QStringLiteral("coverTo")).toRectF();
    s.titleFrom = m.value(QStringLiteral("titleFrom")).toRectF();
    s.titleTo = m.value(QStringLiteral("titleTo")).toRectF();
    s.miniBar = m.value(QStringLiteral("miniBar")).toRectF();
    const PhoneFlightFrame f = phone_flight_frame(s, drag, width, height);
    return QVariantMap{{QStringLiteral("t"), f.t},
                       {QStringLiteral("eased"), f.eased},
                       {QStringLiteral("flying"), f.flying},
                       {QStringLiteral("done"), f.done},
                       {QStringLiteral("miniHidden"), f.miniHidden},
                       {QStringLiteral("pageRadius"), f.pageRadius},
                       {QStringLiteral("pageScale"), f.pageScale},
                       {QStringLiteral("pageShift"), f.pageShift},
                       {QStringLiteral("pageOpacity"), f.pageOpacity},
                       {QStringLiteral("scaleAboutCentre"), f.scaleAboutCentre},
                       {QStringLiteral("dockShown"), f.dockShown},
                       {QStringLiteral("dock"), f.dock},
                       {QStringLiteral("dockRadius"), f.dockRadius},
                       {QStringLiteral("artShown"), f.artShown},
                       {QStringLiteral("art"), f.art},
                       {QStringLiteral("artRadius"), f.artRadius},
                       {QStringLiteral("artOpacity"), f.artOpacity},
                       {QStringLiteral("titleShown"), f.titleShown},
                       {QStringLiteral("titleX"), f.titleX},
                       {QStringLiteral("titleY"), f.titleY},
                       {QStringLiteral("titleWidth"), f.titleWidth}};
}

int PhonePlayerRules::swipe(double dx, double width, double velocity) const {
    switch (phone_swipe(dx, width, velocity)) {
    case PhoneSwipe::next: return 1;
    case PhoneSwipe::previous: return -1;
    case PhoneSwipe::none: break;
    }
    return 0;
}

PhonePlayerModel::PhonePlayerModel(QObject* parent) : QObject(parent) {}
PhonePlayerModel::~PhonePlayerModel() {
    // A flight cut short by the page's end never leaves the mini player hidden. The container
    // is the one the flag was set in: the engine may no longer be reachable from here.
    if (miniHidden_ && miniHiddenIn_) {
        try {
            miniHiddenIn_->notifier(shell::miniHiddenProvider).set(false);
        } catch (...) {
            qWarning("phone player: showing the mini player again failed: %s", qPrintable(state::error_text(std::current_exception())));
        }
    }
}

void PhonePlayerModel::setContainer(state::Container* container) {
    if (container_ == container) return;
    container_ = container;
    emit containerChanged();
    subscribe();
}

void PhonePlayerModel::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* PhonePlayerModel::effectiveContainer() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void PhonePlayerModel::subscribe() {
    if (!complete_ && !container_) return;
    equalizer_watch_.cancel();
    state::Container* c = effectiveContainer();
    if (!c) {
        qWarning("phone player: no state container");
        return;
    }
    auto read = [this, c] {
        try {
            const bool enabled = c->read(equalizerProvider).enabled;
            if (enabled != equalizer_enabled_) {
                equalizer_enabled_ = enabled;
                emit equalizerChanged();
            }
        } catch (...) {
            qWarning("phone player: reading the equalizer failed: %s",
                     qPrintable(state::error_text(std::current_exception())));
        }
    };
    try {
        equalizer_watch_ = c->watch(equalizerProvider, [read](const auto&) { read(); });
    } catch (...) {
        qWarning("phone player: watching the equalizer failed: %s",
                 qPrintable(state::error_text(std::current_exception())));
    }
    read();
}

template <class F>
void PhonePlayerModel::act(const char* what, F f) {
    try {
        state::Container* c = effectiveContainer();
        if (!c) throw std::runtime_error("no state container");
        f(*c);
    } catch (...) {
        qWarning("phone player: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}

QVariantList PhonePlayerModel::moreGroups() const {
    QVariantList out;
    try {
        state::Container* c = effectiveContainer();
        if (!c) return out;
        const QueueState queue = c->read(queueProvider);
        if (const QueueEntry* e = queue.current())
            for (const QStringList& g : phone_more_groups(*e)) out << QVariant(g);
    } catch (...) {
        qWarning("phone player: reading the entry failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    return out;
}

double PhonePlayerModel::currentSpeed() const {
    try {
        if (state::Container* c = effectiveContainer())
            if (const PlaybackSnapshot* s = c->read(playbackProvider).value()) return s->speed;
    } catch (...) {
        qWarning("phone player: reading the speed failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    return 1.0;
}

void PhonePlayerModel::close() {
    act("close", [](state::Container& c) {
        if (auto router = c.read(router::routerProvider); router && router->canPop()) router->pop();
    });
}

void PhonePlayerModel::setMiniHidden(bool hidden) {
    miniHidden_ = hidden;
    act("mini player", [this, hidden](state::Container& c) {
        miniHiddenIn_ = &c;
        if (c.read(shell::miniHiddenProvider) != hidden) c.notifier(shell::miniHiddenProvider).set(hidden);
    });
}

namespace {
QQuickItem* visible_named(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name && item->width() > 0 && item->height() > 0) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = visible_named(child, name)) return found;
    return nullptr;
}
}  // namespace

QRectF PhonePlayerModel::windowItemRect(QQuickItem* within, const QString& name) const {
    if (!within || !within->window()) return {};
    QQuickItem* found = visible_named(within->window()->contentItem(), name);
    if (!found) return {};
    return found->mapRectToItem(within, QRectF(0, 0, found->width(), found->height()));
}

void PhonePlayerModel::seekBy(double seconds) {
    act("relative seek", [seconds](state::Container& c) {
        auto engine = c.read(mediaEngineProvider);
        if (!engine) return;
        const PlaybackSnapshot now = currentSnapshot(c);
        run_logged(engine->seek(phone_seek_target(now.position, seconds, now.duration)), "relative seek");
    });
}

void PhonePlayerModel::setSpeed(double speed) {
    act("speed", [speed](state::Container& c) {
        if (auto engine = c.read(mediaEngineProvider)) run_logged(engine->setSpeed(speed), "speed");
    });
}

void PhonePlayerModel::openGroup(const QString& path, const QString& name) {
    act("group page", [&](state::Container& c) {
        auto router = c.read(router::routerProvider);  // taken before the page closes
        if (router && router->canPop()) router->pop();
        if (router) router->push(phone_group_location(path, name));
    });
}

void PhonePlayerModel::openAlarm() {
    act("music alarm", [](state::Container& c) {
        auto router = c.read(router::routerProvider);
        if (router && router->canPop()) router->pop();
        if (router) router->push(QStringLiteral("/listen/alarm"));
    });
}

void PhonePlayerModel::startRadio(const QString& unknownArtist) {
    act("radio", [&](state::Container& c) {
        const QueueState queue = c.read(queueProvider);
        const QueueEntry* e = queue.current();
        if (!e) return;
        run_logged(
            [](QueueController& q, QueueEntry seed, QString unknown) -> QCoro::Task<void> {
                co_await q.startRadio(std::move(seed), std::move(unknown));
            }(c.notifier(queueProvider), *e, unknownArtist),
            "radio");
    });
}

void PhonePlayerModel::obtain() {
    act("get", [this](state::Container& c) {
        const QueueState queue = c.read(queueProvider);
        const QueueEntry* e = queue.current();
        if (!e || !e->onlineVideoId) return;
        c.read(onlineActionsProvider)->obtain(this, *e);
    });
}

QCoro::Task<std::optional<api::LibraryItem>> PhonePlayerModel::item(state::Container& c) {
    const QueueState queue = c.read(queueProvider);
    const QueueEntry* e = queue.current();
    if (!e || !e->libraryId) co_return std::nullopt;
    auto library = c.read(libraryApiProvider);
    if (!library) co_return std::nullopt;
    co_return co_await library->item(*e->libraryId);
}

QCoro::Task<void> PhonePlayerModel::infoTask(state::Container* c) {
    QPointer<PhonePlayerModel> self(this);
    const std::optional<api::LibraryItem> found = co_await item(*c);
    if (!found || !self) co_return;
    const QVariantMap map = ui::to_qml(*found).toMap();  // the library's own item record
    emit self->trackInfo(map);
}

QCoro::Task<void> PhonePlayerModel::shareTask(state::Container* c) {
    QPointer<PhonePlayerModel> self(this);
    const std::optional<api::LibraryItem> found = co_await item(*c);
    if (!found || !self) co_return;
    // This platform's device-media service has no share handler: every request is refused.
    emit self->shareRefused();
}

void PhonePlayerModel::info() {
    act("track info", [this](state::Container& c) { run_logged(infoTask(&c), "track info"); });
}

void PhonePlayerModel::share() {
    act("share", [this](state::Container& c) { run_logged(shareTask(&c), "share"); });
}

}  // namespace kestova::playback
