// The phone frame's QML types (module Kestova.Shell); the rules are in mobile_shell_rules.hpp.
//
// - MobileShellModel: for the location, the bottom inset and whether the queue has a current
//   entry, the frame kind, the measures, the four tabs, and the mini player's actions (tab taps
//   replace the page; opening the player pushes it on top of the current location). It finds the
//   state container attached to its QML engine unless one is set.
// - miniHiddenProvider ("miniHidden" in QML): while true the mini player's cover and title are
//   invisible, so a flying cover and title can stand in for them.
// The mini player's view keys are kMiniBarKey, kMiniTitleKey and kMiniCoverKey; the cover's
// on-screen rectangle is captured under kMiniCoverKey when the music player opens.
// Haptic clicks have no implementation on this platform. UI thread only; no invokable lets an
// exception out: failures are logged.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "kestova/shell/mobile_shell_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::shell {

inline constexpr const char* kMiniBarKey = "mini bar";
inline constexpr const char* kMiniTitleKey = "mini title";
inline constexpr const char* kMiniCoverKey = "mini cover";

class MiniHidden : public state::Notifier<bool> {
public:
    bool build(state::Ref) override { return false; }
    void set(bool hidden) { setState(hidden); }
};
extern const state::NotifierProvider<MiniHidden> miniHiddenProvider;
// Makes "miniHidden" reachable from QML (once per process).
void expose_mobile_shell_providers();

class MobileShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY inputsChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY inputsChanged)
    Q_PROPERTY(double bottomInset READ bottomInset WRITE setBottomInset NOTIFY inputsChanged)
    Q_PROPERTY(bool mini READ mini WRITE setMini NOTIFY inputsChanged)
    Q_PROPERTY(QString frame READ frame NOTIFY inputsChanged)  // "bare", "browser", "tabbed"
    Q_PROPERTY(double barHeight READ barHeight NOTIFY inputsChanged)
    Q_PROPERTY(double screenBottom READ screenBottom NOTIFY inputsChanged)
    Q_PROPERTY(double miniBottom READ miniBottom NOTIFY inputsChanged)
    Q_PROPERTY(double toastBottom READ toastBottom NOTIFY inputsChanged)
    Q_PROPERTY(double miniHeight READ miniHeight CONSTANT)
    // [{labelKey, glyph, route, active, tappable, ink, pill}]
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY inputsChanged)
    Q_PROPERTY(double dragDivisor READ dragDivisor CONSTANT)
    Q_PROPERTY(QVariantList springCurve READ springCurve CONSTANT)

public:
    explicit MobileShellModel(QObject* parent = nullptr);

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    QString location() const { return location_; }
    void setLocation(const QString& location);
    double bottomInset() const { return inset_; }
    void setBottomInset(double inset);
    bool mini() const { return mini_; }
    void setMini(bool mini);

    QString frame() const { return mobile_frame_name(mobile_frame_of(location_)); }
    double barHeight() const { return mobile_layout(inset_, mini_).bar; }
    double screenBottom() const { return mobile_layout(inset_, mini_).screenBottom; }
    double miniBottom() const { return mobile_layout(inset_, mini_).miniBottom; }
    double toastBottom() const { return mobile_layout(inset_, mini_).toastBottom; }
    double miniHeight() const { return kMiniPlayerHeight; }
    QVariantList tabs() const;
    double dragDivisor() const { return kMiniMotion.dragDivisor; }
    QVariantList springCurve() const;

    // A tap on tab `index`: the tab's route replaces the page, unless already there.
    Q_INVOKABLE void tapTab(int index);
    // The end of a horizontal drag: skips as the rule says (next only when there is one) and
    // answers the decision ("next", "previous" or "").
    Q_INVOKABLE QString swipeEnd(double dragOffset, double velocity);
    // The end of a vertical drag: a fling upward opens the player; answers whether it did.
    Q_INVOKABLE bool flingEnd(double verticalVelocity, const QRectF& coverRect);
    // Opens the full player for the current entry, pushed on the current location.
    Q_INVOKABLE void openPlayer(const QRectF& coverRect);

signals:
    void inputsChanged();

private:
    state::Container* effectiveContainer() const;
    template <typename F>
    void act(const char* what, F f);

    QPointer<state::Container> container_;
    QString location_;
    double inset_ = 0;
    bool mini_ = false;
};

}  // namespace kestova::shell
