#include "kestova/playback/phone_player.hpp"

#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <exception>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/playback/equalizer.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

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

int PhonePlayerRules::swipe(double dx, double width, double velocity) const {
    switch (phone_swipe(dx, width, velocity)) {
    case PhoneSwipe::next: return 1;
    case PhoneSwipe::previous: return -1;
    case PhoneSwipe::none: break;
    }
    return 0;
}

PhonePlayerModel::PhonePlayerModel(QObject* parent) : QObject(parent) {}
PhonePlayerModel::~PhonePlayerModel() = default;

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
