// Toasts: short messages at the bottom of a window that leave by themselves.
//
// ToastQueue holds the rule: one toast shows at a time; a new one asks the showing toast to leave
// at once and follows it as soon as it has gone (a toast asked for while one is leaving replaces
// the one waiting). A toast shows for 4 seconds, also when it carries an action; its close button
// or its action makes it leave early. Times are given by the caller, so the rule runs without a
// clock.
//
// ToastController (QML element) runs a queue on a timer for one window: ToastHost.qml places it
// over the frame's content and draws the toast. KvToasts (QML singleton) and show_kv_toast find
// the host of the context's window; without one the toast is dropped silently.
//
// The same host carries the window's action sheet (KvToasts.showActionSheet).
//
// ToastPlacement: the host's `bottom` (distance from the bottom of the frame) and `maxWidth`
// (none = the full width less 12 px on each side); `lift` raises one toast above that.
//
// UI thread only. A failing action is logged; nothing reaches the event loop.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kestova::views {

using std::chrono::milliseconds;

struct Toast {
    QString message;
    QString actionLabel;             // empty: no action button
    std::function<void()> action;    // runs when the action button is pressed
    int icon = 0;                    // glyph; 0 = none
    QString image;                   // a picture's address shown before the text; empty = none
    double lift = 0;                 // extra distance above the usual bottom margin
    bool persistent = false;         // stays until dismissed or its action runs (no 4 s limit)
    uint64_t id = 0;                 // given by the queue
};

class ToastQueue {
public:
    static constexpr milliseconds kShowFor{4000};
    static constexpr milliseconds kLeaveFor{160};  // the exit animation
    enum class Phase { none, showing, leaving };

    void show(Toast toast, milliseconds now);
    // The close button, or the action was pressed: the showing toast leaves now.
    void dismiss(milliseconds now);
    // Moves on by the clock: a shown toast starts leaving after 4 s, a leaving one is gone after
    // its exit, and the waiting one then shows.
    void advance(milliseconds now);
    // When advance() has something to do next; none while nothing shows.
    std::optional<milliseconds> deadline() const;

    Phase phase() const noexcept { return phase_; }
    const Toast* current() const { return phase_ == Phase::none ? nullptr : &current_; }
    const Toast* waiting() const { return waiting_ ? &*waiting_ : nullptr; }

private:
    void start(Toast toast, milliseconds now);

    Phase phase_ = Phase::none;
    Toast current_;
    std::optional<Toast> waiting_;
    milliseconds since_{0};
    uint64_t next_id_ = 1;
};

class ToastController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY toastChanged)  // "none", "showing", "leaving"
    Q_PROPERTY(QString message READ message NOTIFY toastChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY toastChanged)
    Q_PROPERTY(int icon READ icon NOTIFY toastChanged)
    Q_PROPERTY(QString image READ image NOTIFY toastChanged)
    Q_PROPERTY(double lift READ lift NOTIFY toastChanged)
    Q_PROPERTY(int toastId READ toastId NOTIFY toastChanged)
    Q_PROPERTY(int leaveMs READ leaveMs CONSTANT)

public:
    explicit ToastController(QObject* parent = nullptr);
    ~ToastController() override;

    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* host);

    QString phase() const;
    QString message() const { return shown() ? queue_.current()->message : QString(); }
    QString actionLabel() const { return shown() ? queue_.current()->actionLabel : QString(); }
    int icon() const { return shown() ? queue_.current()->icon : 0; }
    QString image() const { return shown() ? queue_.current()->image : QString(); }
    double lift() const { return shown() ? queue_.current()->lift : 0; }
    int toastId() const { return shown() ? static_cast<int>(queue_.current()->id) : 0; }
    int leaveMs() const { return static_cast<int>(ToastQueue::kLeaveFor.count()); }

    void show(Toast toast);
    // options: { action: { label, onTap }, icon, image, lift, persistent }.
    Q_INVOKABLE void show(const QString& message, const QJSValue& options = QJSValue());
    Q_INVOKABLE void dismiss();
    // The action button: leaves first, then runs the action.
    Q_INVOKABLE void runAction();

    // The host of the window that shows `context` (an item or a window, or an object whose
    // nearest item parent is one); nullptr when none.
    static ToastController* forContext(QObject* context);

signals:
    void hostChanged();
    void toastChanged();
    // ToastHost.qml opens its action sheet with these.
    void sheetRequested(const QJSValue& groups, const QJSValue& header, const QJSValue& onClosed);

private:
    bool shown() const { return queue_.current() != nullptr; }
    milliseconds now() const;
    void settle();  // after each change of the queue: tell QML, set the timer
    void attach();

    ToastQueue queue_;
    QTimer timer_;
    QPointer<QQuickItem> host_;
    QPointer<QQuickWindow> window_;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

// Shows a toast in the host of the context's window; drops it when there is none.
void show_kv_toast(QObject* context, Toast toast);

class KvToasts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static KvToasts* create(QQmlEngine*, QJSEngine*);
    // options: { action: { label, onTap }, icon, image, lift }.
    Q_INVOKABLE void show(QObject* context, const QString& message, const QJSValue& options = QJSValue());
    // Opens the action sheet of the context's window: `groups` a list of lists of SheetAction
    // objects { icon, label, onTap, detail, destructive, keepOpen }, `header` { title, subtitle,
    // cover } or null; `onClosed` runs when the sheet has closed. False when the window has no host.
    Q_INVOKABLE bool showActionSheet(QObject* context, const QJSValue& groups, const QJSValue& header = QJSValue(),
                                     const QJSValue& onClosed = QJSValue());

private:
    using QObject::QObject;
};

}  // namespace kestova::views
