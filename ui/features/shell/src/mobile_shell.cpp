/*
 * Backs the phone shell's QML: it holds the container, location, bottom inset and mini flag as
 * inputs, turns the tab table into rows, and carries out tab taps, swipes and flings. The setters
 * ignore an unchanged value and otherwise report through one shared signal, inputsChanged.
 * Gestures are judged by the rule functions in mobile_shell_rules.cpp; their effects on the router
 * and the queue run inside act(), which finds the container and logs what goes wrong.
 */
#include "kestova/shell/mobile_shell.hpp"

#include <QtQml/QQmlEngine>

#include <mutex>
#include <stdexcept>

#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

namespace kestova::shell {

const state::NotifierProvider<MiniHidden> miniHiddenProvider = state::NotifierProvider<MiniHidden>().named("miniHidden");

// Runs from the constructor of each model, but call_once registers the QML name a single time per
// process.
void expose_mobile_shell_providers() {
    static std::once_flag once;
    std::call_once(once, [] {
        state::exposeToQml(QStringLiteral("miniHidden"), miniHiddenProvider, [](const bool& v) { return QVariant(v); });
    });
}

MobileShellModel::MobileShellModel(QObject* parent) : QObject(parent) { expose_mobile_shell_providers(); }

void MobileShellModel::setContainer(state::Container* container) {
    if (container_ == container) return;
    container_ = container;
    emit inputsChanged();
}

void MobileShellModel::setLocation(const QString& location) {
    if (location_ == location) return;
    location_ = location;
    emit inputsChanged();
}

void MobileShellModel::setBottomInset(double inset) {
    if (inset_ == inset) return;
    inset_ = inset;
    emit inputsChanged();
}

void MobileShellModel::setMini(bool mini) {
    if (mini_ == mini) return;
    mini_ = mini;
    emit inputsChanged();
}

// "active" and "tappable" are separate on purpose: on "/get/browser" the "/get" tab is active and
// still tappable, since a tap leads back to "/get"; on "/get" itself it is active but not
// tappable.
QVariantList MobileShellModel::tabs() const {
    QVariantList out;
    for (const MobileTab& tab : mobile_tabs()) {
        out.push_back(QVariantMap{
            {QStringLiteral("labelKey"), QString::fromLatin1(tab.labelKey)},
            {QStringLiteral("glyph"), tab.glyph},
            {QStringLiteral("route"), QString::fromLatin1(tab.route)},
            {QStringLiteral("active"), tab_active(tab, location_)},
            {QStringLiteral("tappable"), tab_tap_target(tab, location_).has_value()},
            {QStringLiteral("ink"), QString::fromLatin1(tab.ink)},
            {QStringLiteral("pill"), QString::fromLatin1(tab.pill)},
        });
    }
    return out;
}

QVariantList MobileShellModel::springCurve() const {
    QVariantList out;
    for (double v : kMiniMotion.springCurve) out.push_back(v);
    return out;
}

// A container set through setContainer() wins; after setting null, the one attached to the QML
// engine is used again. The lookup is repeated on each call, not cached.
state::Container* MobileShellModel::effectiveContainer() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

template <typename F>
void MobileShellModel::act(const char* what, F f) {
    try {
        state::Container* c = effectiveContainer();
        // Thrown inside the try, so a missing container is logged like a failed action and f can
        // take a reference without a null check.
        if (!c) throw std::runtime_error("no state container");
        f(*c);
    } catch (...) {
        qWarning("phone shell: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}

void MobileShellModel::tapTab(int index) {
    act("tab", [&](state::Container& c) {
        const auto& tabs = mobile_tabs();
        // The index comes in signed, so negatives are refused before the cast to size_t, which
        // would turn -1 into a huge index.
        if (index < 0 || index >= static_cast<int>(tabs.size())) throw std::out_of_range("no such tab");
        const std::optional<QString> target = tab_tap_target(tabs[static_cast<std::size_t>(index)], location_);
        if (!target) return;
        if (auto router = c.read(router::routerProvider)) router->go(*target);
    });
}

// The returned name describes the gesture alone: with an empty queue, or no next entry, nothing is
// played and "next" still comes back. An empty string means the drag was too short and too slow.
QString MobileShellModel::swipeEnd(double dragOffset, double velocity) {
    const MiniSwipe swipe = mini_swipe(dragOffset, velocity);
    if (swipe == MiniSwipe::none) return {};
    // The selection click comes here on a phone; the desktop has no haptics.
    act("swipe", [&](state::Container& c) {
        const playback::QueueState& queue = c.read(playback::queueProvider);
        if (!queue.current()) return;
        if (swipe == MiniSwipe::next) {
            if (queue.hasNext()) playback::run_logged(c.notifier(playback::queueProvider).next(), QStringLiteral("next"));
        } else {
            playback::run_logged(c.notifier(playback::queueProvider).previous(), QStringLiteral("previous"));
        }
    });
    return mini_swipe_name(swipe);
}

bool MobileShellModel::flingEnd(double verticalVelocity, const QRectF& coverRect) {
    if (!mini_fling_opens(verticalVelocity)) return false;
    openPlayer(coverRect);
    return true;
}

void MobileShellModel::openPlayer(const QRectF& coverRect) {
    act("open the player", [&](state::Container& c) {
        auto router = c.read(router::routerProvider);
        if (!router) return;
        const playback::QueueEntry* entry = c.read(playback::queueProvider).current();
        const bool video = entry && playback::opensVideoPage(c, *entry);
        const bool focus = entry && entry->isFocus();
        const QString target = mini_open_target(entry != nullptr, video, focus);
        if (target == QLatin1String("/player")) {
            // QRectF::isValid() needs a positive width and height, so an empty rectangle is passed
            // on as "no origin". The capture comes before push() so that the origin is in place
            // when the page opens.
            const std::optional<QRectF> rect = coverRect.isValid() ? std::optional<QRectF>(coverRect) : std::nullopt;
            c.read(playback::coverOriginProvider)->capture(QString::fromLatin1(kMiniCoverKey), rect);
        }
        router->push(target);
    });
}

}  // namespace kestova::shell
