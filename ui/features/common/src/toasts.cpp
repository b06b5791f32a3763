/*
 * Shows one toast at a time per window and times its stay and its exit. ToastQueue is a state
 * machine without a clock of its own: every call gets the time from outside. ToastController
 * supplies that time, arms a single-shot timer for the queue's next deadline and tells the view
 * about changes. A map from window to controller lets any object inside a view find its host,
 * which is how show_kv_toast and the KvToasts singleton deliver their requests.
 */
#include "kestova/views/toasts.hpp"

#include <QtCore/QDebug>
#include <QtCore/QMap>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <exception>

namespace kestova::views {

void ToastQueue::start(Toast toast, milliseconds now) {
    current_ = std::move(toast);
    phase_ = Phase::showing;
    since_ = now;
}

// A new toast does not cut off the visible one: it sends that one into its leaving phase and
// waits. There is a single waiting place, so if B and then C arrive while A is leaving, C replaces
// B and B is never shown.
void ToastQueue::show(Toast toast, milliseconds now) {
    toast.id = next_id_++;
    switch (phase_) {
    case Phase::none: start(std::move(toast), now); break;
    case Phase::showing:
        waiting_ = std::move(toast);
        phase_ = Phase::leaving;
        since_ = now;
        break;
    case Phase::leaving: waiting_ = std::move(toast); break;
    }
}

void ToastQueue::dismiss(milliseconds now) {
    if (phase_ != Phase::showing) return;
    phase_ = Phase::leaving;
    since_ = now;
}

void ToastQueue::advance(milliseconds now) {
    // A late call may cover several steps: walk them at their own times.
    for (;;) {
        // Persistent toasts never time out here; they leave through dismiss() or when another
        // toast is shown.
        if (phase_ == Phase::showing && !current_.persistent && now - since_ >= kShowFor) {
            phase_ = Phase::leaving;
            // Moves on by the planned duration, not to now, so that lateness does not add up. If
            // kShowFor were 4000 and kLeaveFor 200, a toast shown at 0 and advanced at 4500 would
            // start leaving at 4000 and be gone at 4200, and a waiting one would start at 4200.
            since_ += kShowFor;
        } else if (phase_ == Phase::leaving && now - since_ >= kLeaveFor) {
            const milliseconds gone = since_ + kLeaveFor;
            if (waiting_) {
                Toast next = std::move(*waiting_);
                waiting_.reset();
                start(std::move(next), gone);
            } else {
                phase_ = Phase::none;
                current_ = Toast{};
            }
        } else {
            return;
        }
    }
}

// No value means there is nothing to wait for: either no toast, or a persistent one that is still
// showing.
std::optional<milliseconds> ToastQueue::deadline() const {
    switch (phase_) {
    case Phase::none: return std::nullopt;
    case Phase::showing: return current_.persistent ? std::nullopt : std::optional<milliseconds>(since_ + kShowFor);
    case Phase::leaving: return since_ + kLeaveFor;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Holds one controller per window; the last to attach wins. The QPointer values turn null if a
// controller is destroyed.
QMap<QQuickWindow*, QPointer<ToastController>>& hosts() {
    static QMap<QQuickWindow*, QPointer<ToastController>> map;
    return map;
}

void run_logged(const std::function<void()>& f, const char* what) {
    if (!f) return;
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("toasts: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("toasts: %s failed", what);
    }
}

Toast toast_from(const QString& message, const QJSValue& options) {
    Toast t;
    t.message = message;
    // Without an options object the toast keeps its defaults. Below, icon, image and lift are
    // taken only when they have the expected type, and a missing "persistent" reads as false.
    if (!options.isObject()) return t;
    const QJSValue action = options.property(QStringLiteral("action"));
    if (action.isObject()) {
        t.actionLabel = action.property(QStringLiteral("label")).toString();
        QJSValue onTap = action.property(QStringLiteral("onTap"));
        if (onTap.isCallable()) {
            t.action = [onTap]() mutable {
                const QJSValue result = onTap.call();
                if (result.isError()) qWarning("toasts: the action failed: %s", qPrintable(result.toString()));
            };
        }
    }
    const QJSValue icon = options.property(QStringLiteral("icon"));
    if (icon.isNumber()) t.icon = icon.toInt();
    const QJSValue image = options.property(QStringLiteral("image"));
    if (image.isString()) t.image = image.toString();
    const QJSValue lift = options.property(QStringLiteral("lift"));
    if (lift.isNumber()) t.lift = lift.toNumber();
    t.persistent = options.property(QStringLiteral("persistent")).toBool();
    return t;
}

}  // namespace

ToastController::ToastController(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        queue_.advance(now());
        settle();
    });
}

ToastController::~ToastController() {
    // The entry is removed only if it is still this controller's own; another one may have
    // registered for the same window since.
    if (window_ && hosts().value(window_) == this) hosts().remove(window_);
}

void ToastController::setHost(QQuickItem* host) {
    if (host == host_) return;
    if (host_) disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    // An item may get its window later or move to another one, so the registration follows
    // windowChanged.
    if (host_) connect(host_, &QQuickItem::windowChanged, this, [this] { attach(); });
    attach();
    emit hostChanged();
}

void ToastController::attach() {
    if (window_ && hosts().value(window_) == this) hosts().remove(window_);
    window_ = host_ ? host_->window() : nullptr;
    if (window_) hosts().insert(window_, this);
}

// Returns null when no parent is an item or window, when the item is not in a window, or when that
// window has no host.
ToastController* ToastController::forContext(QObject* context) {
    // A view model declared inside a view stands for the nearest item among its parents.
    while (context && !qobject_cast<QQuickWindow*>(context) && !qobject_cast<QQuickItem*>(context))
        context = context->parent();
    QQuickWindow* window = qobject_cast<QQuickWindow*>(context);
    if (auto* item = qobject_cast<QQuickItem*>(context)) window = item->window();
    if (!window) return nullptr;
    return hosts().value(window).data();
}

QString ToastController::phase() const {
    switch (queue_.phase()) {
    case ToastQueue::Phase::none: return QStringLiteral("none");
    case ToastQueue::Phase::showing: return QStringLiteral("showing");
    case ToastQueue::Phase::leaving: return QStringLiteral("leaving");
    }
    return QStringLiteral("none");
}

milliseconds ToastController::now() const {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - epoch_);
}

// Must follow every change to the queue, since it both notifies the view and rearms the timer. A
// deadline already past is clamped to 0 and fires on the next event loop pass. If the timer fires
// slightly early, advance() changes nothing and the remainder is scheduled again.
void ToastController::settle() {
    emit toastChanged();
    if (auto deadline = queue_.deadline()) {
        timer_.start(static_cast<int>(std::max<long long>(0, (*deadline - now()).count())));
    } else {
        timer_.stop();
    }
}

void ToastController::show(Toast toast) {
    queue_.show(std::move(toast), now());
    settle();
}

void ToastController::show(const QString& message, const QJSValue& options) { show(toast_from(message, options)); }

void ToastController::dismiss() {
    queue_.dismiss(now());
    settle();
}

void ToastController::runAction() {
    const Toast* t = queue_.current();
    if (!t || queue_.phase() != ToastQueue::Phase::showing) return;
    // Copied before dismiss(), whose signal may lead to changes in the queue. Dismissing first
    // also means that a second tap finds the toast leaving and does not run the action again.
    const std::function<void()> action = t->action;
    dismiss();
    run_logged(action, "the action");
}

// Without a host for the context the toast is dropped silently.
void show_kv_toast(QObject* context, Toast toast) {
    if (ToastController* host = ToastController::forContext(context)) host->show(std::move(toast));
}

// Every engine receives the same object, so ownership stays with C++; otherwise an engine could
// delete it while others still use it.
KvToasts* KvToasts::create(QQmlEngine*, QJSEngine*) {
    static KvToasts* one = new KvToasts;
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

void KvToasts::show(QObject* context, const QString& message, const QJSValue& options) {
    show_kv_toast(context, toast_from(message, options));
}

// The controller only emits the request, and whatever listens to sheetRequested draws the sheet.
// False tells the caller that no host was found and nothing was emitted.
bool KvToasts::showActionSheet(QObject* context, const QJSValue& groups, const QJSValue& header,
                               const QJSValue& onClosed) {
    ToastController* host = ToastController::forContext(context);
    if (!host) return false;
    emit host->sheetRequested(groups, header, onClosed);
    return true;
}

}  // namespace kestova::views
